// The report server's reads: only regular files within the size bound, anything else answered with
// one error line and a non-zero exit status, never a block, an abort or an empty report.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "QnzvTest.h"

namespace fs = std::filesystem;

namespace {

struct ServerRun {
  int exitCode = -1;
  bool signalled = false;
  std::string err, out;
};

// The server under a time limit, so that a read that blocks fails the test instead of hanging it.
ServerRun serve(const qnzvtest::TempDir& dir, const std::string& options, const std::string& request) {
  qnzvtest::writeFile(dir / "req", request);
  const std::string cmd = "timeout -s KILL 60 " + std::string(QNZV_REPORT_SERVER) + " " + options + " '" +
                          (dir / "req").string() + "' > '" + (dir / "events").string() + "' 2> '" +
                          (dir / "errors").string() + "' < /dev/null";
  const int status = std::system(cmd.c_str());
  ServerRun r;
  r.signalled = !WIFEXITED(status) || WEXITSTATUS(status) >= 124;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = qnzvtest::readFile(dir / "errors");
  r.out = qnzvtest::readFile(dir / "events");
  return r;
}

std::string requestFor(const qnzvtest::TempDir& dir, const std::string& templatePath, const std::string& fields) {
  return "TemplatePath=" + templatePath + "\nFolder=" + dir.path().string() + "\nFileName=out.html\n" + fields;
}

}  // namespace

TEST(ReportServerInput, WhatIsNotABoundedRegularFileIsAnErrorLine) {
  qnzvtest::TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);  // nobody ever writes to it
  fs::create_directory(dir / "folder");
  qnzvtest::writeFile(dir / "t.html", "<p>{{A}}{{A}}{{A}}{{A}}</p>");
  const std::string field(3000, 'x');
  struct Case {
    const char* what;
    std::string options, request, error;
  } cases[] = {
      {"a FIFO as template", "", requestFor(dir, (dir / "fifo").string(), ""), "not a regular file"},
      {"/dev/zero as template", "", requestFor(dir, "/dev/zero", ""), "not a regular file"},
      {"a folder as template", "", requestFor(dir, (dir / "folder").string(), ""), "a folder"},
      {"a field over the bound", "--max-bytes 2048", requestFor(dir, (dir / "t.html").string(), "Field A=" + field + "\n"),
       "cannot read the request: larger than 2048 bytes"},
      {"a merge over the bound", "--max-bytes 10000",
       requestFor(dir, (dir / "t.html").string(), "Field A=" + field + "\n"), "the report would be larger than 10000 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServerRun r = serve(dir, c.options, c.request);
    EXPECT_FALSE(r.signalled) << r.err;
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.err.rfind("qnzv-report-server: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_FALSE(fs::exists(dir / "out.html"));
  }
  // The request itself is read the same way.
  const std::string cmd = "timeout -s KILL 60 " + std::string(QNZV_REPORT_SERVER) + " '" + (dir / "fifo").string() +
                          "' 2> '" + (dir / "errors").string() + "'";
  const int status = std::system(cmd.c_str());
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_NE(qnzvtest::readFile(dir / "errors").find("cannot read the request: not a regular file"), std::string::npos);

  // Within the bound it merges, escapes the apostrophe, and leaves no temporary beside the report.
  ServerRun ok = serve(dir, "--max-bytes 20000", requestFor(dir, (dir / "t.html").string(), "Field A=O'Brien\n"));
  EXPECT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_EQ(ok.out, "Save\n");
  EXPECT_EQ(qnzvtest::readFile(dir / "out.html"), "<p>O&#39;BrienO&#39;BrienO&#39;BrienO&#39;Brien</p>");
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_EQ(e.path().filename().string().find(".qnzv-"), std::string::npos) << e.path();
}
