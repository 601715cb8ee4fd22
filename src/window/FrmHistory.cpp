#include "FrmHistory.h"

#include "HistoryChart.h"
#include "HistoryDescription.h"
#include "HistoryPlacement.h"
#include "WindowTexts.h"

#include "base/QtTextBridge.h"
#include "base/QtTimeBridge.h"
#include "log/SyncHistory.h"
#include "platform/linux/PosixLogFileSystem.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>
#include <QVBoxLayout>

namespace quellmoor::window {

namespace {
// Each figure is a stop of Tab, so that a screen reader reads it as the focus arrives.
QLabel* makeLabel(QWidget* parent, bool bold) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setFocusPolicy(Qt::StrongFocus);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}
} // namespace

FrmHistory::FrmHistory(const QString& historyPath, QWidget* mainWindow)
    : QDialog(mainWindow), path_(historyPath), scroll_(new QScrollArea(this)),
      content_(new QWidget(this)), chart_(new HistoryChart(content_)),
      drift_(makeLabel(content_, true)), details_(makeLabel(content_, false)) {
    setObjectName(QStringLiteral("frmHistory"));
    setWindowTitle(HistoryWindowTexts::Caption);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(content_);
    layout->addWidget(chart_, 1);
    layout->addWidget(drift_);
    layout->addWidget(details_);
    // On a small screen the window can be smaller than its contents need: rather than cut the
    // chart's legend and titles, it scrolls. Tab moves the view along with the focus.
    scroll_->setWidget(content_);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(QMargins());
    window->addWidget(scroll_);
    reload();
    setMinimumSize(smallestOn(screen()->availableGeometry().size(), QMargins()));
}

// The contents fill the view, down to the least they need at its width: the chart gives up
// height before anything scrolls. (A resizable scroll area would keep the chart at the height
// it would like, since the labels' height depends on their width.)
void FrmHistory::fitContents() {
    const QSize view = scroll_->maximumViewportSize();
    const auto leastHeight = [&](int width) {
        return content_->layout()->minimumHeightForWidth(width);
    };
    int width = std::max(view.width(), content_->minimumSizeHint().width());
    if (leastHeight(width) > view.height())
        width = std::max(view.width() - scroll_->verticalScrollBar()->sizeHint().width(),
                         content_->minimumSizeHint().width());
    content_->resize(width, std::max(view.height(), leastHeight(width)));
}

void FrmHistory::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    fitContents();
}

QSize FrmHistory::sizeHint() const {
    return content_->sizeHint();
}

// What one reading of the file brings, filled in by whichever thread reads it.
struct FrmHistory::Read {
    QString path;
    std::atomic<bool> stop{false};
    log::HistoryReading found;
    log::HistorySummary summary;
    QList<ChartMark> marks;
};

// Works on nothing but `read`, so that it can run beside the window.
void FrmHistory::readInto(Read& read) {
    platform::PosixLogFileSystem files;
    log::HistoryTally tally(
        log::ReadingBounds::until(base::toUtcTime(QDateTime::currentDateTimeUtc())));
    read.found = log::SyncHistory::scan(
        files, base::toUtf8(read.path),
        [&](const log::SyncRecord& record) {
            tally.add(record);
            read.marks.append(ChartMark::of(record));
        },
        &read.stop);
    read.summary = log::HistorySummary::of(read.found, tally, base::toUtf8(read.path));
}

FrmHistory::~FrmHistory() {
    stopReading();
}

void FrmHistory::stopReading() {
    if (!reader_)
        return;
    reading_->stop = true;
    reader_->disconnect(this);
    reader_->wait();
    delete reader_;
    reader_ = nullptr;
    reading_.reset();
}

void FrmHistory::reload() {
    stopReading();
    if (path_.isEmpty()) {
        Read none;
        none.summary.problem = base::toUtf8(HistoryWindowTexts::NoLocation);
        present(none);
        return;
    }
    auto read = std::make_shared<Read>();
    read->path = path_;
    if (QFileInfo(path_).size() <= ReadAtOnceBytes) {
        readInto(*read);
        present(*read);
        return;
    }
    const QString message = QString(HistoryWindowTexts::Reading).arg(path_);
    chart_->setMessage(message);
    chart_->setAccessibleDescription(message);
    drift_->clear();
    drift_->setVisible(false);
    details_->clear();
    details_->setVisible(false);
    fitContents();
    reading_ = read;
    reader_ = QThread::create([read] { readInto(*read); });
    // The end of a reading stopped since may still be on its way: only this one's counts.
    connect(reader_, &QThread::finished, this, [this, read] {
        if (reading_ != read)
            return;
        reader_->wait();
        delete reader_;
        reader_ = nullptr;
        reading_.reset();
        present(*read);
    });
    reader_->start();
}

void FrmHistory::present(Read& read) {
    summary_ = read.summary;
    QStringList details = base::qtTextList(summary_.lines);
    if (summary_.problem) {
        chart_->setMessage(base::fromUtf8(*summary_.problem));
        drift_->clear();
    } else {
        chart_->setMarks(std::move(read.marks));
        drift_->setText(details.takeAt(1));
        details << QString(HistoryWindowTexts::ReadFrom).arg(path_);
    }
    drift_->setVisible(!drift_->text().isEmpty());
    details_->setText(details.join(u'\n'));
    details_->setVisible(!details.isEmpty());
    fitContents();
    // A screen reader opening a dialog reads its name and the labels in it that label nothing,
    // here the drift and the details, then the control with the focus: the chart, by its name
    // and its description.
    chart_->setAccessibleDescription(summary_.problem ? base::fromUtf8(*summary_.problem)
                                                      : describeChart(chart_->marks()));
}

// The window manager draws the same frame around both windows: the main window's tells how
// much the History window's frame adds to its client area.
void FrmHistory::placeNextTo(const QWidget& mainWindow) {
    const QRect mainFrame = mainWindow.frameGeometry();
    const QRect mainClient = mainWindow.geometry();
    const QMargins frame(mainClient.left() - mainFrame.left(), mainClient.top() - mainFrame.top(),
                         mainFrame.right() - mainClient.right(),
                         mainFrame.bottom() - mainClient.bottom());
    const QRect screen = mainWindow.screen()->availableGeometry();
    const QSize smallest = smallestOn(screen.size(), frame);
    setMinimumSize(smallest.shrunkBy(frame));
    QSize preferred = sizeHint().grownBy(frame);
    QRect placed = placeBeside(mainFrame, preferred, smallest, screen);
    // Narrowed, the wrapped labels take more lines: the window asks for the height they need.
    const int width = placed.width() - frame.left() - frame.right();
    if (placed.width() < preferred.width() && content_->hasHeightForWidth()) {
        preferred.setHeight(std::max(preferred.height(), content_->heightForWidth(width) +
                                                             frame.top() + frame.bottom()));
        placed = placeBeside(mainFrame, preferred, smallest, screen);
    }
    setGeometry(placed.marginsRemoved(frame));
}

// The window is no smaller than its contents need, unless the screen is: then it scrolls.
QSize FrmHistory::smallestOn(const QSize& screen, const QMargins& frame) const {
    return content_->minimumSizeHint().grownBy(frame).boundedTo(screen);
}

void FrmHistory::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace quellmoor::window
