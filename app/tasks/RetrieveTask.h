#pragma once
// The retrieval task (p2): DOC, TealDoc and zTXT books back to text, or out to EPUB books or HTML
// pages. Its options as ExtractOptions; the folder field is a folder, typed with or without its final
// separator. A folder in the list is walked: each book below it is written below the folder field in
// the same layout, and every other database is named by its kind and passed over.
#include "app/tasks/OptionTable.h"
#include "app/tasks/WindowTask.h"
#include "transfer/ExtractText.h"

#include <QStackedWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace folidex::app {

class Prompter;

class RetrieveTask : public QStackedWidget, public TaskWithOptions<ExtractOptions> {
    Q_OBJECT
public:
    explicit RetrieveTask(Prompter& prompter, QWidget* parent = nullptr);

    TaskId id() const override { return TaskId::Retrieve; }
    int skinButton() const override;
    QStackedWidget* pages() override { return this; }
    bool convertEnabledOn(int, int) const override { return true; }
    OpenFilter openFilter() const override;
    void storedValues(StoredValues& values) override;
    bool runs() const override { return true; }
    bool readyToRun(const std::vector<std::string>& sources) override;
    TaskReport run(const std::vector<std::string>& sources, const TaskSetup& setup, TaskHost& host) override;

private:
    // The two direction buttons are enabled exactly when "Handle Chinese characters" is checked.
    void chineseRule();
    // Line ends and the text encoding are for text files: EPUB books and HTML pages are UTF-8.
    void formatRule();

    Prompter& m_prompter;
    QLineEdit* m_folder;
    QToolButton* m_browse;
    QCheckBox* m_titleAsName;
    QCheckBox* m_completeLineEnds;
    QCheckBox* m_chinese;
    QButtonGroup* m_direction; // ids: ChineseConversion
    QRadioButton* m_big5ToGb;
    QRadioButton* m_gbToBig5;
    QComboBox* m_encoding;
    QButtonGroup* m_format; // ids: ExportFormat
    QCheckBox* m_stripTags;
};

} // namespace folidex::app
