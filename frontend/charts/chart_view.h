// Drawing a chart document with the chart kit, without a window: the chart
// object per type, the per-type builder, the image and its hot-spot map with
// the tool-tip texts. praxo-gui's chart window shows the result; praxo writes
// it to a PNG file. Printing places the bitmap on the page.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "chartkit.h"
#include "frontend/charts/chart_doc.h"

// The look of a drawing, set from the document's 3-D flag.
struct ChartLook {
    chartkit::Color m_backColor1;
    chartkit::Color m_backColor2;
    chartkit::Color m_gridColor;
    int m_symbol;
    int m_dpiX = 96;  // screen pixels per inch across
};
ChartLook LookFor(bool threeD);

// The chart fonts and the axis number format.
extern const char* const kChartLabelFont;   // "arial.ttf"
extern const char* const kChartBoldFont;    // "arialbd.ttf"
extern const char* const kChartTitleFont;   // "arialbi.ttf"
extern const char* const kChartNumberFormat;  // "{value|g7}"

// The chart object of a type, at width x height.
std::unique_ptr<chartkit::BaseChart> MakeChartObject(int type, int width, int height);

// A per-type builder: fills the chart object from the prepared document.
// Types without a builder of their own get the common frame (title and
// background).
using ChartBuilder = void (*)(CChartDirDoc& doc, const ChartLook& look, chartkit::BaseChart& chart, int width,
                              int height);
void SetChartBuilder(int type, ChartBuilder builder);
// The title and the background gradient every builder starts with.
void DrawChartFrame(CChartDirDoc& doc, const ChartLook& look, chartkit::BaseChart& chart, int width, int height);

// The tool-tip attribute of a type's hot spots, digits significant digits.
std::string ToolTipText(const ChartData& data, int digits);

struct ChartImage {
    std::vector<unsigned char> image;
    std::string imageMap;  // empty for SURFACE
    // The hot spots with their tool-tip texts filled in (none for SURFACE).
    struct Tip {
        int x1, y1, x2, y2;
        std::string text;
    };
    std::vector<Tip> tips;
};

// Prepares the document when needed and draws it at width x height in the
// given format (chartkit::PNG, SVG or BMP). False when there is nothing to
// draw (no groups yet) or the data cannot be prepared (then the document has
// reported code 3, shown when it is the first message).
bool DrawChartDocument(CChartDirDoc& doc, int width, int height, int format, ChartImage& out);

// Where a bitmap of bw x bh goes on a page of pw x ph device units: scaled to
// 90% of the page (the smaller ratio), centred, at least a 5% margin.
struct PrintPlacement {
    int left, top, width, height;
    double scale;
};
PrintPlacement PlaceOnPage(int pw, int ph, int bw, int bh);

// The screen's pixels per inch across that drawings take (96 until set; the
// desktop program sets its screen's).
void SetChartScreenDpi(int dpiX);
