// Helpers of the structured-report tests: writing a context to a file, running the reference tools,
// and small walks over the dataset tree.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DCdataset.h"
#include "DCread.h"
#include "DCwrite.h"
#include "QnzvTest.h"

namespace srtest {

inline bool haveTool(const char* name) { return qnzvtest::haveTool(name); }

// Writes the context as a Part 10 file (Explicit VR Little Endian unless it names another syntax).
inline int writePart10(DCcontext* ctx, const std::filesystem::path& path) {
  if (!DCgetTransferSyntax(ctx)) DCapplyTransferSyntax(ctx, DC_SYNTAX_EXPLICIT_LE);
  int st = DCsetFileMeta(ctx);
  if (st != DC_OK) return st;
  DCsetContext(ctx, 9, 1, 0);
  if (!DCgetFileName(ctx)) {
    st = DCsetPath(ctx, path.c_str());
    if (st != DC_OK) return st;
  }
  return DCwriteFile(ctx);
}

// A context read from a file (null on failure, with the status in *status).
inline DCcontext* readFile(const std::filesystem::path& path, int* status = nullptr) {
  DCcontext* ctx = nullptr;
  DCnewContext(&ctx);
  DCsetPath(ctx, path.c_str());
  int st = DCreadFile(ctx);
  if (status) *status = st;
  if (st != DC_OK) DCdeleteContext(&ctx);
  return ctx;
}

// The children of a node with a tag, in order (items of a sequence, elements of an item).
inline std::vector<DCelement*> childrenWithTag(DCrecord* node, uint32_t tag) {
  std::vector<DCelement*> out;
  if (!node) return out;
  for (DCrecord* r = static_cast<DCnode*>(node)->children.first; r; r = r->next)
    if (r->kind == DC_KIND_ELEMENT && static_cast<DCelement*>(r)->tag == tag) out.push_back(static_cast<DCelement*>(r));
  return out;
}

inline DCelement* child(DCrecord* node, uint32_t tag) {
  auto all = childrenWithTag(node, tag);
  return all.empty() ? nullptr : all.front();
}

inline std::string text(DCrecord* node, uint32_t tag) {
  DCelement* e = child(node, tag);
  const char* t = e ? DCelementText(e) : nullptr;
  return t ? t : "";
}

inline uint32_t lastChildTag(DCrecord* node) {
  DCrecord* last = static_cast<DCnode*>(node)->children.last;
  return last ? static_cast<DCelement*>(last)->tag : 0;
}

}  // namespace srtest
