#include "app/tasks/SavePage.h"

#include "app/PageKit.h"
#include "app/tasks/RunChecks.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

namespace folidex::app {

namespace {
constexpr int kInstall = choiceNumber(DestinationKind::PalmDesktopUser);
constexpr int kBeside = choiceNumber(DestinationKind::BesideSource);
constexpr int kInto = choiceNumber(DestinationKind::IntoFolder);
} // namespace

SavePage::SavePage(Prompter& prompter, const SavePageForm& form, QWidget* parent)
    : QWidget(parent), m_prompter(prompter), m_what(form.what) {
    setObjectName(form.page);
    if (form.title != nullptr) {
        makeTitle(this, form.title, QStringLiteral("Save files to"));
    }
    QRadioButton* install = makeRadio(this, form.install, QStringLiteral("Auto install to"), pageRow(26));
    m_users = makeUserList(this, form.users, QRect(34, 45, 228, 20));
    setAccessible(m_users, QStringLiteral("Palm Desktop user"), form.usersHint);
    m_kind = new QButtonGroup(this);
    m_kind->addButton(install, kInstall);
    // Without the place beside the source, the folder's rows take its place.
    const int intoY = form.beside != nullptr ? 90 : 70;
    if (form.beside != nullptr) {
        m_kind->addButton(makeRadio(this, form.beside, form.besideText, pageRow(70)), kBeside);
    }
    QRadioButton* into = makeRadio(this, form.into, form.intoText, pageRow(intoY));
    m_kind->addButton(into, kInto);
    m_folder = makeEdit(this, form.folder, defaultFolder(), QRect(34, intoY + 19, 204, 20));
    setAccessible(m_folder, QStringLiteral("Folder"), form.folderHint);
    m_browse = makeGlyphButton(this, form.browse, Glyph::Browse, QRect(241, intoY + 19, 22, 20), QString(),
                               QStringLiteral("Browse for the folder"));
    if (!form.tips.isEmpty()) {
        makeTips(this, form.tips);
    }
    (form.beside != nullptr ? m_kind->button(kBeside) : into)->setChecked(true);
    connect(m_kind, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on) {
            rule();
        }
    });
    connect(m_browse, &QToolButton::clicked, this,
            [this] { browseFolder(window(), m_folder, m_fallback ? m_fallback() : QString()); });
    rule();
}

void SavePage::rule() {
    if (!m_besideAllowed && choiceOf(m_kind) == kBeside) {
        m_kind->button(kInto)->setChecked(true);
    }
    if (QAbstractButton* beside = m_kind->button(kBeside)) {
        beside->setEnabled(m_besideAllowed);
    }
    const int kind = choiceOf(m_kind);
    m_users->setEnabled(kind == kInstall);
    m_folder->setEnabled(kind == kInto);
    m_browse->setEnabled(kind == kInto);
}

void SavePage::setBesideAllowed(bool allowed) {
    m_besideAllowed = allowed;
    rule();
}

DestinationKind SavePage::kind() const {
    const int kind = choiceOf(m_kind);
    return kind < 0 ? DestinationKind::BesideSource : choiceFromNumber<DestinationKind>(kind);
}

void SavePage::setPalmUsers(const QStringList& names, int lastUser) {
    m_users->clear();
    m_users->addItems(names);
    m_users->setCurrentIndex(names.isEmpty() ? -1 : lastUser);
}

QString SavePage::queuedFor() const {
    return m_users->currentText();
}

int SavePage::currentUser() const {
    return m_users->currentIndex();
}

void SavePage::setCurrentUser(int user) {
    if (user >= 0 && user < m_users->count()) {
        m_users->setCurrentIndex(user);
    }
}

bool SavePage::ready() {
    const int kind = choiceOf(m_kind);
    if (kind == kInstall) {
        return palmUserReady(m_prompter, m_users);
    }
    return kind != kInto || folderReady(m_prompter, m_folder, m_what);
}

} // namespace folidex::app
