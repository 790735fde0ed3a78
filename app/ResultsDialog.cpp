#include "app/ResultsDialog.h"

#include "app/Glyphs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace folidex::app {

namespace {

QString outcomeName(RowOutcome outcome) {
    switch (outcome) {
    case RowOutcome::Written:
        return QStringLiteral("Written");
    case RowOutcome::Queued:
        return QStringLiteral("Queued");
    case RowOutcome::Included:
        return QStringLiteral("Done");
    case RowOutcome::Kept:
        return QStringLiteral("Kept");
    case RowOutcome::Skipped:
        return QStringLiteral("Skipped");
    case RowOutcome::Failed:
        return QStringLiteral("Failed");
    case RowOutcome::NotDone:
        return QStringLiteral("Not tried");
    }
    return {};
}

QIcon outcomeIcon(const QStyle* style, RowOutcome outcome) {
    switch (outcome) {
    case RowOutcome::Written:
    case RowOutcome::Queued:
    case RowOutcome::Included:
        return style->standardIcon(QStyle::SP_DialogApplyButton);
    case RowOutcome::Kept:
    case RowOutcome::Skipped:
    case RowOutcome::NotDone:
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case RowOutcome::Failed:
        return style->standardIcon(QStyle::SP_MessageBoxCritical);
    }
    return {};
}

QStyle::StandardPixmap headlineIcon(const RunResults& results) {
    if (results.kind == PromptKind::Error) {
        return QStyle::SP_MessageBoxCritical;
    }
    if (results.kind == PromptKind::Warning) {
        return QStyle::SP_MessageBoxWarning;
    }
    return results.complete ? (results.kind == PromptKind::Question ? QStyle::SP_MessageBoxQuestion
                                                                    : QStyle::SP_MessageBoxInformation)
                            : QStyle::SP_MessageBoxWarning;
}

} // namespace

ResultsDialog::ResultsDialog(const RunResults& results, const QString& windowCaption, QWidget* parent)
    : QDialog(parent), m_results(results) {
    setObjectName("Results");
    setWindowTitle(results.caption.isEmpty() ? windowCaption : results.caption);
    setAccessibleName(windowTitle());

    auto* icon = new QLabel(this);
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(headlineIcon(results)).pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);
    auto* headline = new QLabel(results.text, this);
    headline->setObjectName("ResultsText");
    headline->setTextFormat(Qt::PlainText);
    headline->setWordWrap(true);
    headline->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(headline, 1);

    m_rows = new QTreeWidget(this);
    m_rows->setObjectName("ResultsRows");
    m_rows->setAccessibleName(QStringLiteral("Entries"));
    m_rows->setAccessibleDescription(QStringLiteral("What became of each entry of the run"));
    m_rows->setColumnCount(3);
    m_rows->setHeaderLabels({QStringLiteral("Entry"), QStringLiteral("Result"), QStringLiteral("Details")});
    m_rows->setRootIsDecorated(false);
    m_rows->setUniformRowHeights(true);
    m_rows->setAllColumnsShowFocus(true);
    m_rows->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const ResultRow& row : results.rows) {
        auto* item = new QTreeWidgetItem(m_rows, {row.entry, outcomeName(row.outcome), row.text});
        item->setIcon(1, outcomeIcon(style(), row.outcome));
        item->setToolTip(0, row.path);
        item->setToolTip(2, row.text);
        item->setData(0, Qt::UserRole, row.folder);
    }
    m_rows->header()->setStretchLastSection(true);
    m_rows->resizeColumnToContents(0);
    m_rows->resizeColumnToContents(1);
    // Sizes in lines of the dialog's font, the desktop's: as large as its text asks for.
    const int line = fontMetrics().height();
    m_rows->setColumnWidth(0, std::min(m_rows->columnWidth(0), 14 * line));
    m_rows->setMinimumHeight(9 * line);

    m_openFolder = new QPushButton(QStringLiteral("Open folder"), this);
    m_openFolder->setObjectName("OpenFolder");
    m_openFolder->setAccessibleDescription(QStringLiteral("Open the folder of the selected output"));
    m_openFolder->setEnabled(false);

    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName("ResultsButtons");
    if (results.kind == PromptKind::Question) {
        buttons->addButton(QDialogButtonBox::Yes);
        buttons->addButton(QDialogButtonBox::No)->setDefault(!results.complete);
    } else {
        buttons->addButton(QDialogButtonBox::Ok);
    }
    buttons->addButton(m_openFolder, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::clicked, this, [this, buttons](QAbstractButton* button) {
        const QDialogButtonBox::StandardButton which = buttons->standardButton(button);
        if (which == QDialogButtonBox::Yes || which == QDialogButtonBox::Ok) {
            accept();
        } else if (which == QDialogButtonBox::No) {
            reject();
        }
    });
    connect(m_openFolder, &QPushButton::clicked, this, &ResultsDialog::openSelectedFolder);
    connect(m_rows, &QTreeWidget::itemSelectionChanged, this, &ResultsDialog::selectionChanged);
    connect(m_rows, &QTreeWidget::itemDoubleClicked, this, &ResultsDialog::openSelectedFolder);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_rows, 1);
    layout->addWidget(buttons);
    QSize size(43 * line, std::min(32 * line, 13 * line + (line + line / 2) * static_cast<int>(results.rows.size())));
    if (const QScreen* screen = parent != nullptr ? parent->screen() : QGuiApplication::primaryScreen()) {
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    }
    resize(size);
    // The first row that needs the user's eye is selected; else the first.
    for (int i = 0; i < m_rows->topLevelItemCount(); ++i) {
        if (!m_rows->topLevelItem(i)->data(0, Qt::UserRole).toString().isEmpty() ||
            i + 1 == m_rows->topLevelItemCount()) {
            m_rows->setCurrentItem(m_rows->topLevelItem(i));
            break;
        }
    }
}

void ResultsDialog::selectionChanged() {
    const QTreeWidgetItem* item = m_rows->currentItem();
    m_openFolder->setEnabled(item != nullptr && !item->data(0, Qt::UserRole).toString().isEmpty());
}

void ResultsDialog::openSelectedFolder() {
    const QTreeWidgetItem* item = m_rows->currentItem();
    const QString folder = item != nullptr ? item->data(0, Qt::UserRole).toString() : QString();
    if (!folder.isEmpty()) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    }
}

} // namespace folidex::app
