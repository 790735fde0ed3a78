#include "support/StandInWordProcessor.h"

#include "platform/Process.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace folidex::test {

StandInWordProcessor::StandInWordProcessor(const TempDir& dir, const StandInScript& script) {
    // A name of its own, so that each stand-in of a test keeps its own log.
    std::string name = "fake-soffice";
    for (int i = 2; exists(dir.file(name)); ++i)
        name = "fake-soffice-" + std::to_string(i);
    // The options are taken out of "$@", which keeps the documents alone.
    m_path = dir.write(name, R"(#!/bin/sh
echo run >> "$0.log"
out=""; to=""; skip=""; first=yes
for arg; do
  [ -n "$first" ] && { set --; first=""; }
  if [ -n "$skip" ]; then
    case "$skip" in out) out="$arg";; to) to="$arg";; esac; skip=""; continue
  fi
  case "$arg" in --outdir) skip=out;; --convert-to) skip=to;; -*) ;; *) set -- "$@" "$arg";; esac
done
n=$#
)" + script.atStart + R"(
[ $n -gt 0 ] && mkdir -p "$out"
for doc; do
  name=$(basename "$doc"); o="$out/${name%.*}.folidextemp"
  )" + script.eachDocument + R"(
done
)");
    ::chmod(m_path.c_str(), 0755);
}

int StandInWordProcessor::runs() const {
    const std::string log = m_path + ".log";
    if (!exists(log))
        return 0;
    const std::string text = readAll(log);
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

std::string wordDocument(const TempDir& dir, const std::string& text, const std::string& extension,
                         const std::string& filter) {
    using namespace std::chrono_literals;
    const std::string source = dir.write(extension + "-source/made.txt", text);
    const ProcessResult made = runProcess("soffice",
                                          {"-env:UserInstallation=file://" + dir.path() + "profile", "--headless",
                                           "--infilter=Text (encoded):UTF8,LF,,,", "--convert-to",
                                           extension + ":" + filter, "--outdir", dir.path() + extension, source},
                                          ProcessOptions{.timeout = 300s, .outputLimit = 4096, .environment = {}});
    EXPECT_TRUE(made.succeeded()) << made.describe() << "\n" << made.output;
    return dir.path() + extension + "/made." + extension;
}

} // namespace folidex::test
