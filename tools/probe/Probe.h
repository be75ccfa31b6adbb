// qnzv-probe: a file or file set as the libraries read it, in a stable text form for scripts and for
// comparisons with other toolkits.
//
//   qnzv-probe dump FILE                the dataset dump
//   qnzv-probe info FILE                key=value lines: what the decoder makes of the image
//   qnzv-probe frames FILE OUTPREFIX    every frame as OUTPREFIX-0001.raw, ...; one line per frame
//   qnzv-probe dicomdir FOLDER          record counts, then one IMAGE line per image record
//   qnzv-probe render FILE OUT [options] one frame through the viewer's rendering into a PGM (grey)
//                                       or PPM (colour): --frame N, --size WxH, --zoom Z | --fit,
//                                       --interp 0..4, --window CENTER WIDTH, --orient 0..7,
//                                       --pstate PSFILE, --no-overlays
//   qnzv-probe stats FILE [options]     "n min max mean sd sum" of a region of one frame in modality
//                                       units: --rect X0 Y0 X1 Y1 (right and bottom exclusive; the
//                                       whole frame without it), --ellipse (inside that box),
//                                       --frame N, --suv (SUV body weight)
//
// A failure prints one line "error: <status> <message>" on standard error and exits 1.
#pragma once

#include <cstdio>
#include <string>

namespace probe {

// Why a subcommand failed: the status of the library call that failed and a line for people.
struct Failure {
  int status = 0;
  std::string message;
};

// Each subcommand writes its output to `out` and returns true, or fills `failure` and returns false
// (the output may then hold the lines written before the failure).
bool dump(const char* path, FILE* out, Failure& failure);
bool info(const char* path, FILE* out, Failure& failure);
bool frames(const char* path, const char* outPrefix, FILE* out, Failure& failure);
bool dicomdir(const char* folder, FILE* out, Failure& failure);
// argv holds the options after OUT.
bool render(const char* path, const char* outPath, int argc, const char* const* argv, FILE* out, Failure& failure);

bool stats(const char* path, int argc, const char* const* argv, FILE* out, Failure& failure);

// The whole command line (argv[0] is the program): the exit status of the process.
int run(int argc, const char* const* argv, FILE* out, FILE* err);

// A short text for a status of the dataset library.
const char* datasetStatusText(int status);

}  // namespace probe
