#pragma once
// One function per subcommand; each lives in its own file, adds its options to the app and sets
// status when it runs.
namespace CLI {
class App;
}

namespace folidex::cli {

struct CliStreams;

void addEbookCommand(CLI::App& app, CliStreams& streams, int& status);
void addDumpCommand(CLI::App& app, CliStreams& streams, int& status);
void addExtractCommand(CLI::App& app, CliStreams& streams, int& status);
void addStoreCommand(CLI::App& app, CliStreams& streams, int& status);
void addUnstoreCommand(CLI::App& app, CliStreams& streams, int& status);
void addMergeCommand(CLI::App& app, CliStreams& streams, int& status);
void addInfoCommand(CLI::App& app, CliStreams& streams, int& status);
void addUsersCommand(CLI::App& app, CliStreams& streams, int& status);

} // namespace folidex::cli
