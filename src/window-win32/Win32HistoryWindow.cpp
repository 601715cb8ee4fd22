/*
 * Turns sync records into marks and texts and shows them in a window owned by the main one, with a
 * self-drawn chart above two labels. showHistory stores the contents and calls present, which
 * opens the window if needed, sets the texts, arranges the controls and requests a repaint. The
 * drawing happens later, when chartProcedure answers WM_PAINT from the stored marks and message,
 * so these must be in place before the chart is invalidated. Closing clears the window handles and
 * emits closed, while the fonts stay until the destructor so that a reopened window can use them
 * again.
 */
#include "Win32HistoryWindow.h"

#include "Utf16.h"
#include "Win32MainWindow.h"
#include "WindowTexts.h"

#include "base/Placeholders.h"
#include "base/Translate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quellmoor::window_win32 {

namespace Layout = HistoryLayout;
namespace Chart = HistoryLayout::Chart;
namespace Texts = HistoryWindowTexts;
using WindowLayout::PixelRect;

namespace {

constexpr DWORD WindowStyle = WS_OVERLAPPEDWINDOW;
constexpr DWORD WindowExStyle = 0;
constexpr int Margin = 9;
constexpr int Spacing = 6;

COLORREF colourOf(Chart::Rgb rgb) {
    return RGB(rgb.red, rgb.green, rgb.blue);
}

// A pen or brush chosen into a device context for the time of one drawing step.
class Chosen {
public:
    Chosen(HDC dc, HGDIOBJ object)
        : dc_(dc), object_(object), previous_(SelectObject(dc, object)) {}
    ~Chosen() {
        // The old object goes back first, because GDI does not delete a pen or brush that is still
        // selected. Two of these on one device context must end in reverse order, as nested scopes
        // and locals do.
        SelectObject(dc_, previous_);
        DeleteObject(object_);
    }
    // A copy would restore and delete the same object twice.
    Chosen(const Chosen&) = delete;
    Chosen& operator=(const Chosen&) = delete;

private:
    HDC dc_;
    HGDIOBJ object_;
    HGDIOBJ previous_;
};

void line(HDC dc, int x1, int y1, int x2, int y2) {
    MoveToEx(dc, x1, y1, nullptr);
    // LineTo leaves out the end point itself, which is why callers pass ends one pixel further on.
    LineTo(dc, x2, y2);
}

void fill(HDC dc, const RECT& area, Chart::Rgb rgb) {
    HBRUSH brush = CreateSolidBrush(colourOf(rgb));
    FillRect(dc, &area, brush);
    DeleteObject(brush);
}

RECT toRect(const PixelRect& place) {
    return {place.left, place.top, place.left + place.width, place.top + place.height};
}

void text(HDC dc, const std::string& utf8, RECT area, UINT format) {
    const std::wstring wide = toUtf16(utf8);
    // DT_NOPREFIX draws an ampersand as it is instead of underlining the letter after it.
    DrawTextW(dc, wide.c_str(), int(wide.size()), &area, format | DT_NOPREFIX);
}

int textWidth(HDC dc, const std::string& utf8) {
    const std::wstring wide = toUtf16(utf8);
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.c_str(), int(wide.size()), &size);
    return size.cx;
}

// The size of a text of one or more lines.
SIZE textExtent(HDC dc, const std::string& utf8) {
    const std::wstring wide = toUtf16(utf8);
    RECT area{0, 0, 0, 0};
    // DT_CALCRECT draws nothing and only stretches the rectangle to fit the text, line breaks
    // included.
    DrawTextW(dc, wide.c_str(), int(wide.size()), &area, DT_CALCRECT | DT_NOPREFIX);
    return {area.right - area.left, area.bottom - area.top};
}

void cross(HDC dc, int x, int y) {
    Chosen pen(dc, CreatePen(PS_SOLID, 2, colourOf(Chart::Failure)));
    // With a radius of 4 around (10, 10), the strokes run from (6, 6) towards (15, 15) and from
    // (6, 14) towards (15, 5), each aimed one past the corner it should reach.
    const int r = Chart::MarkRadius;
    line(dc, x - r, y - r, x + r + 1, y + r + 1);
    line(dc, x - r, y + r, x + r + 1, y - r - 1);
}

void dot(HDC dc, int x, int y, bool filled) {
    Chosen pen(dc, CreatePen(PS_SOLID, 2, colourOf(Chart::Reading)));
    // The hollow dot is filled with the background colour rather than left open, so the
    // uncertainty bar and grid lines do not show through it.
    Chosen brush(dc, filled ? CreateSolidBrush(colourOf(Chart::Reading))
                            : CreateSolidBrush(colourOf(Chart::Background)));
    const int r = Chart::MarkRadius;
    Ellipse(dc, x - r, y - r, x + r + 1, y + r + 1);
}

void bar(HDC dc, int x, int top, int bottom) {
    Chosen pen(dc, CreatePen(PS_SOLID, 1, colourOf(Chart::UncertaintyBar)));
    line(dc, x, top, x, bottom + 1);
}

// The widest label a tick at that step can have: its pattern with every digit a zero.
std::string widestLabel(std::int64_t stepMs) {
    // Every character other than a dash or colon becomes a zero, so a pattern like HH:mm would be
    // measured as 00:00.
    std::string widest(Layout::tickFormat(stepMs));
    for (char& c : widest)
        c = c == '-' || c == ':' ? c : '0';
    return widest;
}

std::string secondsText(double seconds, double step) {
    // Takes as many decimals as the step needs: a step of 0.05 has -log10 of about 1.3, so 2
    // decimals, while steps of 1 or more get none.
    const int decimals = step >= 1 ? 0 : int(std::ceil(-std::log10(step)));
    // Adding up steps can miss zero by a tiny amount. Anything under half a step counts as zero,
    // so the zero line is not labelled with a minus sign.
    const double rounded = std::fabs(seconds) < step / 2 ? 0.0 : seconds;
    std::string number = log::fixedPoint(std::fabs(rounded), decimals);
    return rounded < 0 ? "-" + number : number;
}

void drawOffsetAxis(HDC dc, const PixelRect& plot, const Layout::OffsetRange& range,
                    HFONT upright) {
    const int right = plot.left + plot.width;
    // The extra half step keeps the top tick despite rounding: adding 0.1 three times gives
    // slightly more than 0.3, which a plain comparison with a high of 0.3 would drop.
    for (double value = range.low; value <= range.high + range.step / 2; value += range.step) {
        const int y = Chart::yOf(value, range, plot);
        const bool zero = std::fabs(value) < range.step / 2;
        {
            Chosen pen(dc, CreatePen(PS_SOLID, zero ? 2 : 1,
                                     colourOf(zero ? Chart::ZeroLine : Chart::Grid)));
            line(dc, plot.left, y, right, y);
        }
        text(dc, secondsText(value, range.step), {0, y - 10, plot.left - 6, y + 10},
             DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
    // The title is drawn with TextOutW because DrawTextW does not support rotated fonts. The text
    // runs upwards from its starting point, so it starts half its width below the middle: at width
    // 100 and middle 200 it goes from 250 up to 150.
    HGDIOBJ previous = SelectObject(dc, upright);
    const std::string title(base::tr(Texts::OffsetAxis));
    const int width = textWidth(dc, title);
    const int middle = plot.top + plot.height / 2;
    const std::wstring wide = toUtf16(title);
    TextOutW(dc, 4, middle + width / 2, wide.c_str(), int(wide.size()));
    SelectObject(dc, previous);
}

void drawTimeAxis(HDC dc, const PixelRect& plot, const Layout::TimeSpan& span, int chartWidth,
                  HFONT bold) {
    // The tick step depends on the label width and the label's pattern on the step. A first pass
    // with a label width of one pixel yields a step to measure a label for; the second pass uses
    // that measured width.
    const std::int64_t firstStep = Layout::timeTicks(span, 1, plot.width).stepMs;
    const int labelWidth = textWidth(dc, widestLabel(firstStep));
    const Layout::TimeTicks ticks = Layout::timeTicks(span, labelWidth, plot.width);
    const int bottom = plot.top + plot.height + Chart::StripHeight;
    // No tick from 1970 onwards falls on day -1, so the first label is asked for as the start of a
    // new day.
    std::int64_t previousDay = -1;
    for (std::int64_t ms : ticks.at) {
        const int x = Chart::xOf(double(ms), span, plot);
        {
            Chosen pen(dc, CreatePen(PS_SOLID, 1, colourOf(Chart::Grid)));
            line(dc, x, plot.top, x, plot.top + plot.height);
        }
        // Whole days since the epoch: 86,399,999 ms is still day 0 and 86,400,000 ms is day 1.
        const std::int64_t day = ms / (24 * 3600 * 1000);
        const std::string label = Layout::tickLabel(ms, ticks.stepMs, day != previousDay);
        previousDay = day;
        const int width = textExtent(dc, label).cx + 2;
        // Centres the label on its tick but keeps it inside the chart: at chart width 500, a 60
        // pixel label for x = 490 moves from 460 to 440. The inner max matters when the label is
        // wider than the chart, since clamp needs an upper bound no smaller than the lower.
        const int left = std::clamp(x - width / 2, 0, std::max(0, chartWidth - width));
        text(dc, label, {left, bottom + 4, left + width, bottom + 40}, DT_CENTER);
    }
    HGDIOBJ previous = SelectObject(dc, bold);
    text(dc, std::string(base::tr(Texts::TimeAxis)),
         {plot.left, bottom + 40, plot.left + plot.width, bottom + 62},
         DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    SelectObject(dc, previous);
}

void drawLegend(HDC dc, const PixelRect& plot) {
    int x = plot.left;
    const int y = Chart::TopRoom / 2;
    // Writes the words beside the mark just drawn and moves x on to the next one, so a mark has to
    // be drawn before its entry. Words 50 pixels wide advance x by 10 + 50 + 18 = 78.
    const auto entry = [&](const std::string_view words) {
        const std::string label(base::tr(words));
        text(dc, label, {x + 10, y - 10, x + 10 + textWidth(dc, label) + 2, y + 10},
             DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        x += 10 + textWidth(dc, label) + 18;
    };
    dot(dc, x, y, true);
    entry(Texts::ClockSet);
    dot(dc, x, y, false);
    entry(Texts::ReadOnly);
    cross(dc, x, y);
    entry(Texts::Failed);
    bar(dc, x, y - Chart::MarkRadius - 2, y + Chart::MarkRadius + 2);
    entry(Texts::Uncertainty);
}

// One mark per sync while the syncs fit the plot's columns; past that, one per column.
void drawMarks(HDC dc, const std::vector<Layout::Mark>& marks, const PixelRect& plot,
               const Layout::TimeSpan& span, const Layout::OffsetRange& range) {
    // Syncs that read no time have no offset to plot, so their crosses go into the strip below the
    // plot.
    const int stripMiddle = plot.top + plot.height + Chart::StripHeight / 2;
    const auto y = [&](double seconds) { return Chart::yOf(seconds, range, plot); };
    if (marks.size() <= std::size_t(plot.width)) {
        for (const Layout::Mark& mark : marks) {
            const int x = Chart::xOf(double(mark.utcMs), span, plot);
            if (!mark.readTheTime) {
                cross(dc, x, stripMiddle);
                continue;
            }
            const double offset = double(mark.offsetMs) / 1000.0;
            const double uncertainty = double(mark.uncertaintyMs) / 1000.0;
            // The bar comes first so that the mark lies on top of it. An offset of 250 ms with an
            // uncertainty of 40 ms spans 0.29 to 0.21 seconds.
            bar(dc, x, y(offset + uncertainty), y(offset - uncertainty));
            // A sync may have read the time and failed afterwards; its cross then stands at the
            // offset it found.
            if (mark.failed)
                cross(dc, x, y(offset));
            else
                dot(dc, x, y(offset), mark.clockSet);
        }
        return;
    }
    const std::vector<Layout::Column> columns = Layout::columnsOf(marks, span, plot.width);
    for (std::size_t index = 0; index < columns.size(); ++index) {
        const Layout::Column& column = columns[index];
        const int x = plot.left + int(index);
        // This comes before the check for readings, because a column can hold a failure without a
        // reading and nothing else, or both kinds at once.
        if (column.failedWithoutReading) {
            Chosen pen(dc, CreatePen(PS_SOLID, 1, colourOf(Chart::Failure)));
            line(dc, x, stripMiddle - Chart::MarkRadius, x, stripMiddle + Chart::MarkRadius + 1);
        }
        if (column.readings == 0)
            continue;
        bar(dc, x, y(column.highBarSeconds), y(column.lowBarSeconds));
        // One failed sync with a reading is enough to give the whole column's stroke the failure
        // colour.
        const Chart::Rgb ink = column.failedWithReading ? Chart::Failure : Chart::Reading;
        Chosen pen(dc, CreatePen(PS_SOLID, 1, colourOf(ink)));
        // The extra pixel also keeps a column visible whose highest and lowest offsets are equal,
        // since a line of no length draws nothing.
        line(dc, x, y(column.highSeconds), x, y(column.lowSeconds) + 1);
    }
}

HFONT makeFont(UINT dpi, int weight, int escapement) {
    // A negative height asks for character height without internal leading: 9 points are 12 pixels
    // at 96 DPI and 18 at 144. Escapement counts tenths of a degree, so 900 turns the text
    // upright.
    return CreateFontW(-MulDiv(9, int(dpi), 72), 0, escapement, escapement, weight, FALSE, FALSE,
                       FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Segoe UI");
}

void registerClasses(HINSTANCE instance, WNDPROC window, WNDPROC chart) {
    // The static runs the registration once per process, however many windows are opened.
    // Registering the same class name again would fail and end in the abort below.
    static const bool registered = [&] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = window;
        windowClass.hInstance = instance;
        windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        windowClass.lpszClassName = Win32HistoryWindow::ClassName;
        WNDCLASSEXW chartClass = windowClass;
        chartClass.lpfnWndProc = chart;
        // The chart paints its whole area itself, so it gets no background brush.
        chartClass.hbrBackground = nullptr;
        chartClass.lpszClassName = Win32HistoryWindow::ChartClassName;
        return RegisterClassExW(&windowClass) != 0 && RegisterClassExW(&chartClass) != 0;
    }();
    if (!registered)
        std::abort();
}

} // namespace

Win32HistoryWindow::~Win32HistoryWindow() {
    // DestroyWindow delivers WM_DESTROY before it returns, so closed is still emitted from here,
    // while the members exist. The fonts go last, after the controls that use them.
    if (hwnd_)
        DestroyWindow(hwnd_);
    freeFonts();
}

void Win32HistoryWindow::showHistory(const std::vector<log::SyncRecord>& records,
                                     const log::HistorySummary& summary, const std::string& path) {
    marks_.clear();
    message_.clear();
    driftText_.clear();
    std::vector<std::string> details = summary.lines;
    if (summary.problem) {
        message_ = *summary.problem;
    } else {
        marks_.reserve(records.size());
        for (const log::SyncRecord& record : records)
            marks_.push_back(Layout::Mark::of(record));
        // The second summary line is the drift and gets the bold label; the others stay in order.
        // Lines A, B, C give drift B and details A, C, followed by the path. With a problem the
        // lines are left together and the drift stays empty.
        if (details.size() > 1) {
            driftText_ = details[1];
            details.erase(details.begin() + 1);
        }
        details.push_back(base::fillPlaceholders(base::tr(Texts::ReadFrom), path));
    }
    detailsText_.clear();
    for (const std::string& line : details)
        detailsText_ += (detailsText_.empty() ? "" : "\n") + line;
    present();
}

void Win32HistoryWindow::showNoLocation() {
    log::HistorySummary none;
    none.problem = std::string(base::tr(Texts::NoLocation));
    showHistory({}, none, {});
}

void Win32HistoryWindow::open() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    registerClasses(instance, &Win32HistoryWindow::procedure, &Win32HistoryWindow::chartProcedure);
    makeFonts();
    // The main window becomes the owner, which keeps this one above it. The window starts unshown
    // and without a size, as the labels must be filled before its size can be worked out. Passing
    // this lets procedure find the object.
    hwnd_ = CreateWindowExW(WindowExStyle, ClassName, toUtf16(base::tr(Texts::Caption)).c_str(),
                            WindowStyle, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, main_.hwnd(), nullptr,
                            instance, this);
    if (!hwnd_)
        std::abort();
    const auto make = [&](const wchar_t* kind, DWORD style, int id, HFONT font) {
        // For a child window the menu parameter carries the control's number. The chart's window
        // procedure picks up the object from the last argument.
        HWND control = CreateWindowExW(0, kind, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                                       hwnd_, reinterpret_cast<HMENU>(INT_PTR(id)), instance, this);
        SendMessageW(control, WM_SETFONT, WPARAM(font), FALSE);
        return control;
    };
    chart_ = make(ChartClassName, 0, ChartId, font_);
    drift_ = make(L"STATIC", SS_LEFT | SS_NOPREFIX, DriftId, boldFont_);
    details_ = make(L"STATIC", SS_LEFT | SS_NOPREFIX, DetailsId, font_);
    SendMessageW(hwnd_, WM_SETICON, ICON_BIG, LPARAM(main_.largeIcon()));
    SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, LPARAM(main_.smallIcon()));
}

void Win32HistoryWindow::present() {
    // Must be read before open, which sets the handle.
    const bool opening = !hwnd_;
    if (opening)
        open();
    // The chart's text is what a screen reader says of it: what it shows, or why it is empty.
    const std::string told = message_.empty() ? Layout::describeChart(marks_) : message_;
    SetWindowTextW(chart_, toUtf16(told).c_str());
    SetWindowTextW(drift_, toUtf16(driftText_).c_str());
    SetWindowTextW(details_, toUtf16(detailsText_).c_str());
    // Showing or hiding sets the style bit that labelHeight looks at, so this has to come before
    // the window is placed and arranged.
    ShowWindow(drift_, driftText_.empty() ? SW_HIDE : SW_SHOWNA);
    ShowWindow(details_, detailsText_.empty() ? SW_HIDE : SW_SHOWNA);
    // Only a newly opened window is placed; one already open stays where the user has put it.
    if (opening)
        placeBesideMain();
    // New texts can change the label heights without any change of window size, so no WM_SIZE
    // would do this.
    arrange();
    InvalidateRect(chart_, nullptr, TRUE);
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    SetForegroundWindow(hwnd_);
}

void Win32HistoryWindow::close() {
    if (hwnd_)
        DestroyWindow(hwnd_);
}

int Win32HistoryWindow::labelHeight(HWND label, int width) const {
    const int length = GetWindowTextLengthW(label);
    // Its own style, not IsWindowVisible: the window is measured before it is first shown.
    if (length == 0 || (GetWindowLongW(label, GWL_STYLE) & WS_VISIBLE) == 0)
        return 0;
    // One unit more than the length, for the terminator GetWindowTextW writes.
    std::wstring words(std::size_t(length) + 1, L'\0');
    GetWindowTextW(label, words.data(), length + 1);
    HDC dc = GetDC(label);
    // A fresh device context holds the system font, so the label's own is selected to get the same
    // line breaks as on screen.
    HGDIOBJ previous = SelectObject(dc, HGDIOBJ(SendMessageW(label, WM_GETFONT, 0, 0)));
    RECT area{0, 0, width, 0};
    DrawTextW(dc, words.c_str(), length, &area, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, previous);
    ReleaseDC(label, dc);
    return area.bottom;
}

// The chart takes what the labels leave, down to its smallest.
void Win32HistoryWindow::arrange() {
    RECT client{};
    GetClientRect(hwnd_, &client);
    const int width = std::max(1, int(client.right) - 2 * Margin);
    const int details = labelHeight(details_, width);
    const int drift = labelHeight(drift_, width);
    // A label without text takes neither height nor gap. With details of 45 and a drift of 15,
    // labels come to 72, and a client height of 400 leaves 400 - 18 - 72 = 310 for the chart. If
    // that is below the chart's smallest height, the labels run past the bottom edge instead.
    const int labels = details + drift + (drift > 0 ? Spacing : 0) + (details > 0 ? Spacing : 0);
    const int chartHeight =
        std::max(Chart::Smallest.height, int(client.bottom) - 2 * Margin - labels);
    MoveWindow(chart_, Margin, Margin, width, chartHeight, TRUE);
    int y = Margin + chartHeight + Spacing;
    MoveWindow(drift_, Margin, y, width, drift, TRUE);
    y += drift + (drift > 0 ? Spacing : 0);
    MoveWindow(details_, Margin, y, width, details, TRUE);
}

Layout::Size Win32HistoryWindow::preferredClient() const {
    const int width = Chart::Preferred.width;
    // Both gaps are counted even if a label is hidden; arrange then gives the spare pixels to the
    // chart.
    const int labels = labelHeight(drift_, width) + labelHeight(details_, width) + 2 * Spacing;
    return {width + 2 * Margin, Chart::Preferred.height + labels + 2 * Margin};
}

// Beside the main window where its screen's work area has room, as the Linux window goes.
void Win32HistoryWindow::placeBesideMain() {
    const UINT dpi = main_.dpi();
    // The layout gives client sizes, while SetWindowPos and the main window's rectangle include
    // the frame, so the frame is added before they are compared.
    const auto frameOf = [&](Layout::Size client) {
        RECT outer{0, 0, client.width, client.height};
        AdjustWindowRectExForDpi(&outer, WindowStyle, FALSE, WindowExStyle, dpi);
        return Layout::Size{outer.right - outer.left, outer.bottom - outer.top};
    };
    const Layout::Size preferred = frameOf(preferredClient());
    const Layout::Size smallest =
        frameOf({Chart::Smallest.width + 2 * Margin, Chart::Smallest.height + 2 * Margin});
    RECT main{};
    GetWindowRect(main_.hwnd(), &main);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(main_.hwnd(), MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    const PixelRect placed = Layout::placeBeside(
        {main.left, main.top, main.right - main.left, main.bottom - main.top}, preferred, smallest,
        {work.left, work.top, work.right - work.left, work.bottom - work.top});
    SetWindowPos(hwnd_, nullptr, placed.left, placed.top, placed.width, placed.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32HistoryWindow::makeFonts() {
    // Fonts from an earlier opening are used again, since closing the window does not free them.
    if (font_)
        return;
    const UINT dpi = main_.dpi();
    font_ = makeFont(dpi, FW_NORMAL, 0);
    boldFont_ = makeFont(dpi, FW_BOLD, 0);
    uprightFont_ = makeFont(dpi, FW_BOLD, 900);
}

void Win32HistoryWindow::freeFonts() {
    for (HFONT* font : {&font_, &boldFont_, &uprightFont_}) {
        if (*font)
            DeleteObject(*font);
        *font = nullptr;
    }
}

void Win32HistoryWindow::paintChart(HDC dc, Layout::Size size) const {
    const RECT whole{0, 0, size.width, size.height};
    fill(dc, whole, Chart::Background);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colourOf(Chart::Ink));
    HGDIOBJ previous = SelectObject(dc, font_);
    // Also keeps the code below from calling front on an empty list. If there are neither marks
    // nor a message, only the background appears.
    if (!message_.empty() || marks_.empty()) {
        text(dc, message_, {Margin, Margin, size.width - Margin, size.height - Margin},
             DT_CENTER | DT_VCENTER | DT_WORDBREAK);
        SelectObject(dc, previous);
        return;
    }
    // The marks need not be in time order, so the earliest and latest are searched for.
    std::int64_t first = marks_.front().utcMs, last = first;
    for (const Layout::Mark& mark : marks_) {
        first = std::min(first, mark.utcMs);
        last = std::max(last, mark.utcMs);
    }
    const Layout::TimeSpan span = Layout::timeSpan(first, last);
    const Layout::OffsetRange range = Layout::offsetRange(marks_);
    const PixelRect plot = Chart::plotIn(size);
    drawOffsetAxis(dc, plot, range, uprightFont_);
    drawTimeAxis(dc, plot, span, size.width, boldFont_);
    {
        Chosen pen(dc, CreatePen(PS_SOLID, 1, colourOf(Chart::ZeroLine)));
        // The hollow brush keeps Rectangle from painting over the grid. It is a stock object, so
        // it is selected by hand rather than through Chosen, which would delete it.
        HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        const RECT frame = toRect(plot);
        Rectangle(dc, frame.left, frame.top, frame.right + 1, frame.bottom + 1);
        SelectObject(dc, brush);
    }
    text(dc, std::string(base::tr(Texts::Behind)),
         {plot.left + 4, plot.top + 2, plot.left + plot.width - 4, plot.top + 20},
         DT_RIGHT | DT_SINGLELINE);
    drawLegend(dc, plot);
    // Drawn last, so that the marks lie above the grid and the frame.
    drawMarks(dc, marks_, plot, span, range);
    SelectObject(dc, previous);
}

LRESULT CALLBACK Win32HistoryWindow::procedure(HWND window, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, LONG_PTR(create->lpCreateParams));
        // Messages arrive before CreateWindowExW returns, and handle needs the window handle for
        // them, so it is stored here already. Messages sent ahead of WM_NCCREATE find no object
        // and get the default treatment.
        static_cast<Win32HistoryWindow*>(create->lpCreateParams)->hwnd_ = window;
    }
    auto* self = reinterpret_cast<Win32HistoryWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // After WM_DESTROY the window is no longer this one's.
    if (!self || self->hwnd_ != window)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT Win32HistoryWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            close();
            return 0;
        }
        break;
    case WM_SIZE:
        // Without the chart there is nothing to arrange yet, as when a size message comes during
        // creation.
        if (chart_)
            arrange();
        return 0;
    case WM_GETMINMAXINFO: {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        // The limit applies to the outer size, so the frame is added to the smallest chart and its
        // margins. Label heights are not part of it.
        RECT outer{0, 0, Chart::Smallest.width + 2 * Margin, Chart::Smallest.height + 2 * Margin};
        AdjustWindowRectExForDpi(&outer, WindowStyle, FALSE, WindowExStyle, main_.dpi());
        limits->ptMinTrackSize = {outer.right - outer.left, outer.bottom - outer.top};
        return 0;
    }
    case WM_DESTROY:
        // Cleared before closed is emitted, so a listener finds isOpen false and may open the
        // window again. Windows destroys the child controls itself.
        hwnd_ = chart_ = drift_ = details_ = nullptr;
        closed();
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK Win32HistoryWindow::chartProcedure(HWND window, UINT message, WPARAM wParam,
                                                    LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, LONG_PTR(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32HistoryWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_PAINT && self) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT client{};
        GetClientRect(window, &client);
        // Drawn off screen first, so that a resize does not flicker.
        HDC memory = CreateCompatibleDC(dc);
        // Made to match the window's device context, because a new memory one starts out
        // monochrome and would give a black and white picture.
        HBITMAP picture = CreateCompatibleBitmap(dc, client.right, client.bottom);
        HGDIOBJ previous = SelectObject(memory, picture);
        self->paintChart(memory, {client.right, client.bottom});
        BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
        // The bitmap has to be out of the device context before it can be deleted.
        SelectObject(memory, previous);
        DeleteObject(picture);
        DeleteDC(memory);
        EndPaint(window, &paint);
        return 0;
    }
    // Claims the background as erased, because clearing it before the finished picture is copied
    // would flicker.
    if (message == WM_ERASEBKGND)
        return 1;
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace quellmoor::window_win32
