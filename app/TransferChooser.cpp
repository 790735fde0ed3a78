/*
 * Builds a panel with an explanatory text and two radio buttons; it has no rules of its own, and
 * the checked button is its whole state.
 */
#include "app/TransferChooser.h"

#include "app/PageKit.h"

#include <QLabel>
#include <QRadioButton>

namespace folidex::app {

TransferChooser::TransferChooser(QWidget* parent) : QWidget(parent) {
    setObjectName("p30");
    makeLabel(this, "p30Text",
              QStringLiteral("File Transfer\n\nThis function helps you store any file format in your handheld device."),
              QRect(8, 4, 263, 100), true);
    p30r1 = makeRadio(this, "p30r1", QStringLiteral("Convert binary file/directory to PDB for storage"),
                      QRect(16, 120, 258, 18));
    p30r2 = makeRadio(this, "p30r2", QStringLiteral("Retrieve binary file from PDB"), QRect(16, 142, 258, 18));
    // Gives the chooser a valid choice before the first click.
    p30r1->setChecked(true);
}

} // namespace folidex::app
