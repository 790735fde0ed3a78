#pragma once
// What a run that was killed leaves behind, and its removal by a later run.
//
// Every file or folder a run makes for its own use carries the run's process id and its machine in its
// name: the working files of an output and of the settings file, beside them (".folidex-PID-HOST-N.tmp"),
// and private folders in the temporary folder, staging and a converter's work among them
// ("folidex-PID-HOST-XXXXXX"). A later run removes this user's such names whose process is gone from
// this machine, with no lock to take: a live run's, another user's and another machine's (a home shared
// over NFS) stay.
#include <string>

namespace folidex {

// Removes the leftovers of gone runs in folder (not below it): a working file, or a private folder
// with all it holds once any converter still working in it is ended. Returns how many were removed.
int sweepLeftovers(const std::string& folder) noexcept;

// The same at most once per folder and process: done before the first output or private folder of a
// process goes into a folder.
void sweepLeftoversOnce(const std::string& folder) noexcept;

// The folders a gone run leaves things in that are known before any output is: the temporary folder
// (private folders, staging) and the settings file's folder. Every command of folidex-cli and the
// window run it as they start (it sweeps them even if this process did already); an output's folder
// is swept when the first output goes into it.
void sweepLeftoversAtStart() noexcept;

} // namespace folidex
