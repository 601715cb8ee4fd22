#include "FrmHistory.h"

#include "HistoryChart.h"
#include "WindowTexts.h"

#include "log/SyncHistory.h"
#include "platform/linux/PosixLogFileSystem.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QThread>
#include <QVBoxLayout>

namespace quellmoor::window {

namespace {
QLabel* makeLabel(QWidget* parent, bool bold) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}
} // namespace

FrmHistory::FrmHistory(const QString& historyPath, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window), path_(historyPath), chart_(new HistoryChart(this)),
      drift_(makeLabel(this, true)), details_(makeLabel(this, false)) {
    setObjectName(QStringLiteral("frmHistory"));
    setWindowTitle(HistoryWindowTexts::Caption);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chart_, 1);
    layout->addWidget(drift_);
    layout->addWidget(details_);
    reload();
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
    log::HistoryTally tally(log::ReadingBounds::until(QDateTime::currentDateTimeUtc()));
    read.found = log::SyncHistory::scan(
        files, read.path,
        [&](const log::SyncRecord& record) {
            tally.add(record);
            read.marks.append(ChartMark::of(record));
        },
        &read.stop);
    read.summary = log::HistorySummary::of(read.found, tally, read.path);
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
        none.summary.problem = QString(HistoryWindowTexts::NoLocation);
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
    chart_->setMessage(QString(HistoryWindowTexts::Reading).arg(path_));
    drift_->clear();
    drift_->setVisible(false);
    details_->clear();
    details_->setVisible(false);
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
    QStringList details = summary_.lines;
    if (summary_.problem) {
        chart_->setMessage(*summary_.problem);
        drift_->clear();
    } else {
        chart_->setMarks(std::move(read.marks));
        drift_->setText(details.takeAt(1));
        details << QString(HistoryWindowTexts::ReadFrom).arg(path_);
    }
    drift_->setVisible(!drift_->text().isEmpty());
    details_->setText(details.join(u'\n'));
    details_->setVisible(!details.isEmpty());
}

void FrmHistory::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace quellmoor::window
