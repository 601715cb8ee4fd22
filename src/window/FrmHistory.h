#pragma once

#include "HistoryChart.h"
#include "log/HistorySummary.h"

#include <QDialog>

#include <atomic>
#include <memory>

class QLabel;
class QScrollArea;
class QThread;

namespace quellmoor::window {

// The History window: the offsets the syncs found as a chart, the clock's drift and what the
// history holds, read from the history file. It belongs to the main window but does not block
// it; reload() reads the file again. A short history is read at once; a long one is read
// beside the window, which answers meanwhile and says that it is reading. A dialog, so that a
// screen reader opening it reads what it says.
class FrmHistory : public QDialog {
    Q_OBJECT
public:
    // Up to this size the file is read before reload() returns (a few milliseconds' work).
    static constexpr qint64 ReadAtOnceBytes = 4 * 1024 * 1024;

    // An empty path: the history has no place yet.
    FrmHistory(const QString& historyPath, QWidget* mainWindow);
    ~FrmHistory() override;

    void reload();
    // Sizes and moves the window beside mainWindow, where its screen has room, before it shows.
    void placeNextTo(const QWidget& mainWindow);
    // A long history is being read.
    bool isReading() const { return reader_ != nullptr; }

    HistoryChart* chart() const { return chart_; }
    QLabel* driftLabel() const { return drift_; }
    QLabel* detailsLabel() const { return details_; }
    const log::HistorySummary& summary() const { return summary_; }

    // What the contents would like, which the scroll area around them does not tell.
    QSize sizeHint() const override;

protected:
    // Esc closes the window, as it closes a dialog.
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize smallestOn(const QSize& screen, const QMargins& frame) const;
    void fitContents();
    struct Read;
    static void readInto(Read& read);
    void stopReading();
    void present(Read& read);

    QString path_;
    QScrollArea* scroll_;
    QWidget* content_;
    HistoryChart* chart_;
    QLabel* drift_;
    QLabel* details_;
    log::HistorySummary summary_;
    QThread* reader_ = nullptr;
    std::shared_ptr<Read> reading_;
};

} // namespace quellmoor::window
