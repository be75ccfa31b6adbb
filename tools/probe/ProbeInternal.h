// Helpers shared by the subcommands.
#pragma once

#include <string>

#include "Probe.h"

struct DCcontext;

namespace probe {

// A failure with the status and the message built from the parts.
bool fail(Failure& failure, int status, std::string message);

// Owns a dataset context read from a file.
class Dataset {
 public:
  Dataset() = default;
  ~Dataset();
  Dataset(const Dataset&) = delete;
  Dataset& operator=(const Dataset&) = delete;
  // Reads the whole file; false with the failure filled in.
  bool read(const char* path, Failure& failure);
  DCcontext* context() const { return context_; }

 private:
  DCcontext* context_ = nullptr;
};

// True when the stream took every line without an error.
bool flushed(FILE* out, Failure& failure);

}  // namespace probe
