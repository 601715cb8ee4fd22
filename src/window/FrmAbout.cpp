#include "FrmAbout.h"

#include "AboutWindowLayout.h"
#include "TextLabel.h"
#include "WindowTexts.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

namespace quellmoor::window {

namespace Layout = AboutWindowLayout;

namespace {

// The main window's faces at its size: the toolkit's own dialog font may be anything, and the
// controls were measured for this one.
QFont aboutFont(bool italic) {
    QFont font;
    font.setFamilies({MainWindowLayout::LabelFontFamily, MainWindowLayout::FallbackFontFamily});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(MainWindowLayout::FontPointSize);
    font.setWeight(QFont::Normal);
    font.setItalic(italic);
    return font;
}

QMargins frameMarginsOf(const QWidget* window) {
    const QRect inner = window->geometry();
    const QRect outer = window->frameGeometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

} // namespace

FrmAbout::FrmAbout(QWidget* mainWindow)
    : QDialog(mainWindow), mainWindow_(mainWindow),
      twipsPerPixel_(
          MainWindowLayout::twipsPerPixelAt(screen() ? screen()->logicalDotsPerInchX() : 0.0)) {
    setObjectName(Layout::WindowName);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(AboutTexts::CaptionAtCreation);
    setFont(aboutFont(false));
    setFixedSize(Layout::clientSizeInPixels(twipsPerPixel_));
    buildControls();
    placeOnScreen();
}

void FrmAbout::buildControls() {
    const auto place = [this](QWidget* widget, QLatin1StringView name,
                              const Layout::TwipRect& twips) {
        widget->setObjectName(name);
        widget->setGeometry(MainWindowLayout::toPixels(twips, twipsPerPixel_));
    };
    frame1_ = new QGroupBox(AboutTexts::Frame1, this);
    frame1_->setFont(aboutFont(true));
    place(frame1_, Layout::Frame1Name, Layout::Frame1Twips);

    // Inside the frame the labels would take its italics; they keep the window's font.
    label1_ = new TextLabel(frame1_);
    label1_->setFont(font());
    label1_->setAlignment(Qt::AlignRight | Qt::AlignTop);
    place(label1_, Layout::Label1Name, Layout::Label1Twips);

    label3_ = new TextLabel(frame1_);
    label3_->setFont(font());
    label3_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label3_->setText(aboutText());
    place(label3_, Layout::Label3Name, Layout::Label3Twips);
    // A screen reader names a dialog and its focused button when it opens, and reads the
    // dialog's description with them; the labels inside the frame it reads only on request.
    setAccessibleDescription(label3_->text());

    cmdOK_ = new QPushButton(AboutTexts::Ok, this);
    cmdOK_->setAutoDefault(true);
    cmdOK_->setDefault(true);
    place(cmdOK_, Layout::OkName, Layout::OkTwips);
    cmdOK_->setFocus();
    connect(cmdOK_, &QPushButton::clicked, this, &FrmAbout::cmdOK_Click);
}

void FrmAbout::placeOnScreen() {
    QScreen* target = mainWindow_ && mainWindow_->screen() ? mainWindow_->screen() : screen();
    if (!target)
        return;
    // The window manager frames this window as it frames the main one; before the first show
    // that is the best guess of the frame there is.
    const QMargins frame = mainWindow_ ? frameMarginsOf(mainWindow_) : QMargins();
    const QPoint origin = Layout::firstClientPosition(
        target->geometry(), target->availableGeometry(), size(), frame, twipsPerPixel_);
    setGeometry(QRect(origin, size()));
}

QString FrmAbout::aboutText() {
    return AboutTexts::Description + AboutTexts::ReportAddress + AboutTexts::Farewell;
}

void FrmAbout::Form_Load() {
    setWindowIcon(mainWindow_->windowIcon());
    setWindowTitle(mainWindow_->windowTitle());
    label1_->setText(mainWindow_->windowTitle());
}

void FrmAbout::cmdOK_Click() {
    accept();
}

void FrmAbout::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdOK_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void mnuAbout_Click(QWidget* frmMain) {
    FrmAbout frmAbout(frmMain);
    frmAbout.Form_Load();
    frmAbout.exec();
}

} // namespace quellmoor::window
