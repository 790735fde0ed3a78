// mergeDatabaseBytes on any bytes, cut into one to four inputs at places the first byte picks. Either the
// merge throws folidex::Error naming one of the inputs (or the total), or its output is a database whose records
// are the inputs' records, byte for byte, in order.
#include "core/Error.h"
#include "core/PalmDatabase.h"
#include "fuzz/FuzzSupport.h"
#include "transfer/MergeDatabases.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace folidex;
using folidex::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::size_t count = data[0] % 4 + 1;
    const std::string_view rest = fuzz::bytesOf(data + 2, size - 2);
    std::vector<std::string_view> inputs;
    std::vector<std::string> names;
    // Inputs are cut at the marker "@@@@" so that the fuzzer can grow each one on its own.
    std::size_t from = 0;
    while (inputs.size() + 1 < count) {
        const std::size_t at = rest.find("@@@@", from);
        if (at == std::string_view::npos)
            break;
        inputs.push_back(rest.substr(from, at - from));
        from = at + 4;
    }
    inputs.push_back(rest.substr(from));
    for (std::size_t i = 0; i < inputs.size(); ++i)
        names.push_back("/in/input" + std::to_string(i) + ".pdb");

    MergeOptions options;
    options.newTitle = data[1] & 1;
    options.newType = data[1] & 2;
    options.newCreator = data[1] & 4;
    Bytes merged;
    try {
        merged = mergeDatabaseBytes(inputs, names, options, 0);
    } catch (const Error& e) {
        const std::string what = e.what();
        bool named = what.rfind("Cannot merge: ", 0) == 0; // about the total, no one input's fault
        for (const std::string& n : names)
            named = named || what.find(n) != std::string::npos;
        check(named);
        return 0;
    }
    std::vector<std::string_view> records;
    for (const std::string_view in : inputs) {
        const PalmDatabaseView view(in);
        for (std::size_t i = 0; i < view.recordCount(); ++i)
            records.push_back(view.record(i));
    }
    const PalmDatabaseView out(merged);
    check(out.recordListComplete());
    check(out.recordCount() == records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        check(out.record(i) == records[i]);
    return 0;
}
