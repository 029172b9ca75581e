// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/about_box.h"

#include "base/program_version.h"
#include "base/twips.h"
#include "widgets/program_pictures.h"

// Builds a small fixed-size window with a banner picture, a title, four lines of text, the program
// version and an OK button. Everything is created once in the constructor as a child of the
// dialog, so Qt deletes it with the dialog and the member pointers own nothing. Positions and
// sizes are given in twips and converted by helpers. The OK button only hides the window, so the
// same object can be shown again.
Form_about::Form_about(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form_about"));
    setWindowTitle(QStringLiteral("qZarvik Reader about"));
    setModal(false);
    setFixedSize(twips_to_pixels(5790), twips_to_pixels(4515));

    Image_about = new QLabel(this);
    Image_about->setObjectName(QStringLiteral("Image_about"));
    Image_about->setPixmap(load_picture(program_picture_path(QStringLiteral("about_banner")), devicePixelRatioF()));
    // The picture is stretched to fill the label, whatever size was loaded.
    Image_about->setScaledContents(true);
    Image_about->setGeometry(twips_rect(240, 240, 5265, 1005));

    Label_about_title = new QLabel(QStringLiteral("Zarvik Reader"), this);
    Label_about_title->setObjectName(QStringLiteral("Label_about_title"));
    QFont title_font;
    // Qt tries the families in this order and uses the first it finds.
    title_font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    title_font.setPointSize(24);
    Label_about_title->setFont(title_font);
    Label_about_title->setGeometry(twips_rect(240, 1440, 3495, 495));

    const char* lines[] = {"Tamsor Metering", "Field service and support", "Meter reading for technicians",
                           "Zarvik three-phase meters"};
    const QRect places[] = {twips_rect(360, 2040, 3255, 255), twips_rect(360, 2520, 3135, 255),
                            twips_rect(360, 2880, 3255, 375), twips_rect(360, 3240, 3255, 255)};
    // The member array sets the count, so lines and places each need at least as many entries, in
    // matching order.
    for (std::size_t i = 0; i < maker_lines.size(); ++i) {
        auto* label = new QLabel(QString::fromLatin1(lines[i]), this);
        label->setObjectName(QStringLiteral("Label_about_maker(%1)").arg(i));
        label->setGeometry(places[i]);
        maker_lines[i] = label;
    }

    // The literals are joined at compile time, so the version macro must itself be a string
    // literal.
    Label_about_version = new QLabel(QStringLiteral("Ver: " ZARVIK_PROGRAM_VERSION), this);
    Label_about_version->setObjectName(QStringLiteral("Label_about_version"));
    Label_about_version->setGeometry(twips_rect(360, 3720, 2175, 255));

    Command_about_ok = new QPushButton(QStringLiteral("OK"), this);
    Command_about_ok->setObjectName(QStringLiteral("Command_about_ok"));
    Command_about_ok->setGeometry(twips_rect(4200, 3720, 1215, 495));
    connect(Command_about_ok, &QPushButton::clicked, this, &Form_about::Command_about_ok_Click);
}

void Form_about::Command_about_ok_Click()
{
    // Unlike accept() or reject(), hiding emits no finished() signal.
    hide();
}
