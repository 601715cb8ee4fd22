#pragma once

#include "log/HistorySummary.h"

#include <QDialog>

class QLabel;
class QScrollArea;

namespace quellmoor::window {

class HistoryChart;

// The History window: the offsets the syncs found as a chart, the clock's drift and what the
// history holds, read from the history file. It belongs to the main window but does not block
// it; reload() reads the file again. A dialog, so that a screen reader opening it reads what it
// says.
class FrmHistory : public QDialog {
    Q_OBJECT
public:
    // An empty path: the history has no place yet.
    FrmHistory(const QString& historyPath, QWidget* mainWindow);

    void reload();
    // Sizes and moves the window beside mainWindow, where its screen has room, before it shows.
    void placeNextTo(const QWidget& mainWindow);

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

    QString path_;
    QScrollArea* scroll_;
    QWidget* content_;
    HistoryChart* chart_;
    QLabel* drift_;
    QLabel* details_;
    log::HistorySummary summary_;
};

} // namespace quellmoor::window
