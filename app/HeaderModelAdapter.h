#pragma once
// Between the header page's controls and the engine's header model: reading a database's header
// into the page, and writing the page's values back into the file.
#include <QString>

namespace folidex::app {

class HeaderPage;
class Prompter;

// Fills the page from the file's header; a missing file leaves the page unchanged. On success the
// page is enabled and shownPath names the file.
void readHeaderInto(HeaderPage& page, const QString& path, Prompter& prompter, QString& shownPath);
// Writes the page's values into the file's header and shows the success message. False when the
// values or the file were refused (the error is shown and the page keeps its values).
bool writeHeaderFrom(HeaderPage& page, const QString& path, Prompter& prompter);

} // namespace folidex::app
