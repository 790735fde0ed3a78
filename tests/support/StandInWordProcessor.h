#pragma once
// A shell script that stands in for the word processor, taking the arguments the real one takes
// (--headless, --convert-to FORMAT, --outdir OUT, then the documents) and writing, for each document,
// the file the real one would write. What it does is the test's to say, in two pieces of shell:
//   atStart      run once per start, with the documents in "$@", their count in $n, FORMAT in $to
//                and OUT in $out;
//   eachDocument run for each document $doc (its file name $name), whose text goes to the file $o.
// Every start is logged, so that a test can count them.
#include "support/TestSupport.h"

#include <string>

namespace folidex::test {

struct StandInScript {
    std::string atStart;
    std::string eachDocument = R"(printf 'text of %s' "$name" > "$o")";
};

class StandInWordProcessor {
public:
    // The script, made in dir (as "fake-soffice", or "fake-soffice-2" and on beside another).
    explicit StandInWordProcessor(const TempDir& dir, const StandInScript& script = {});

    // The program to name in place of the word processor (FOLIDEX_SOFFICE, WordProcessorOptions).
    const std::string& path() const { return m_path; }
    // How many times it has been started.
    int runs() const;

private:
    std::string m_path;
};

// A document of the text (UTF-8) made by the real word processor, in the format its export filter
// names ("doc", "MS Word 97"): dir/EXTENSION/made.EXTENSION. Its failure is the test's.
std::string wordDocument(const TempDir& dir, const std::string& text, const std::string& extension,
                         const std::string& filter);

} // namespace folidex::test
