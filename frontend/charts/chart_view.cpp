// Drawing of a chart document: chart object, builder, image and hot spots.
#include "frontend/charts/chart_view.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "frontend/charts/chart_builders.h"
#include "frontend/shell/front_tables.h"

// Turns a prepared chart document into an encoded image plus tool-tip hot spots. DrawChartDocument
// drives it: it prepares the document, picks colours with LookFor, creates the kit object with
// MakeChartObject, lets one builder fill that object, then renders it and expands the ToolTipText
// template for each hot spot. The builder table and the screen resolution are shared by all
// drawings, so a change to either affects the drawings that start after it. PlaceOnPage is plain
// arithmetic and needs no chart.
const char* const kChartLabelFont = FontNameTable[0];
const char* const kChartBoldFont = FontNameTable[1];
const char* const kChartTitleFont = FontNameTable[3];
const char* const kChartNumberFormat = FontNameTable[4];

using namespace chartkit;

// Leaves m_dpiX at its default; DrawChartDocument overwrites it before a builder sees the look.
ChartLook LookFor(bool threeD) {
    if (threeD) return {0xf4f4f4, 0x878787, 0xffffff, 15};
    return {0xffffff, 0xffffff, 0xb4b4b4, 7};
}

std::unique_ptr<BaseChart> MakeChartObject(int type, int width, int height) {
    switch (type) {
        case CHART_PIE:
            return std::make_unique<PieChart>(width, height, BackgroundColor, Transparent, 0);
        case CHART_RADAR:
            return std::make_unique<PolarChart>(width, height, 0xffffff, 0xffffff, 3);
        case CHART_SURFACE:
            return std::make_unique<SurfaceChart>(width, height, BackgroundColor, Transparent, 0);
        default:
            return std::make_unique<XYChart>(width, height, BackgroundColor, Transparent, 0);
    }
}

namespace {

// A null entry means no override for that type, so the built-in builder is looked up instead.
ChartBuilder builders[CHART_TYPE_COUNT] = {};
int screenDpi = 96;

}  // namespace

// A type outside the table is ignored, and a null builder removes an earlier override.
void SetChartBuilder(int type, ChartBuilder builder) {
    if (type >= 0 && type < CHART_TYPE_COUNT) builders[type] = builder;
}

void DrawChartFrame(CChartDirDoc& doc, const ChartLook& look, BaseChart& chart, int, int) {
    AddTitleBox(doc.data(), look, chart);
    AddChartBackground(look, chart);
}

// With digits 4 a pie gives title='{label} = {percent|g4}%'. Each non-empty result must keep the
// title='...' form, because DrawChartDocument cuts the text out by position.
std::string ToolTipText(const ChartData& d, int digits) {
    const std::string D = std::to_string(digits);
    switch (d.m_chartType) {
        case CHART_BAR: case CHART_LINE:
            if (d.m_sharedCategories) return "title='{dataSetName}{xLabel} = {value|g" + D + "}'";
            return "title='{xLabel} = {value|g" + D + "}'";
        case CHART_CONTOUR: case CHART_HISTO: case CHART_STBAR:
            return "title='{xLabel} = {value|g" + D + "}'";
        case CHART_BUBBLE:
            return "title='{dataSetName} = ({x|g" + D + "},{value|g" + D + "},{field0})'";
        case CHART_CURVE: case CHART_SCATTER:
            return "title='{dataSetName} = ({x|g" + D + "},{value|g" + D + "})'";
        case CHART_NETARC: case CHART_NETNODE: case CHART_SPACETIME:
            return "title='({x|g" + D + "},{value|g" + D + "})'";
        case CHART_GANTT:
            return "title='{xLabel}: {top|mmm dd hh:nn:ss, yyyy} to {bottom|mmm dd hh:nn:ss, yyyy}'";
        case CHART_TORNADO:
            return "title='{xLabel} = {top|g" + D + "}, {bottom|g" + D + "}'";
        case CHART_PIE:
            return "title='{label} = {percent|g" + D + "}%'";
        case CHART_RADAR:
            // A first label that is empty or a single space counts as no labels, and the tip then
            // leaves out the label part.
            if (!d.m_labels.empty() && !d.m_labels[0].empty() && d.m_labels[0] != " ")
                return "title='{dataSetName}({label}) = {value|g" + D + "}'";
            return "title='{dataSetName} = {value|g" + D + "}'";
        default:
            return "";
    }
}

bool DrawChartDocument(CChartDirDoc& doc, int width, int height, int format, ChartImage& out) {
    // Tested before PrepareData, so a document without groups returns false with no error
    // reported.
    if (doc.received().m_groupCount == 0) return false;
    if (!doc.PrepareData()) {
        doc.ReportChartError(CHART_ERR_FORMAT);
        return false;
    }
    const ChartData& d = doc.data();
    // The clamped type is a valid index into builders whatever number the document carries.
    const int type = std::clamp(d.m_chartType, 0, CHART_TYPE_COUNT - 1);
    try {
        ChartLook look = LookFor(d.m_threeD);
        look.m_dpiX = screenDpi;
        std::unique_ptr<BaseChart> chart = MakeChartObject(type, width, height);
        // An installed builder wins over the built-in one; with neither, only the title and
        // background are drawn.
        const ChartBuilder builder = builders[type] != nullptr ? builders[type] : BuiltInChartBuilder(type);
        if (builder != nullptr) builder(doc, look, *chart, width, height);
        else DrawChartFrame(doc, look, *chart, width, height);
        out.image = chart->makeChart(format);
        // Emptied first so that a reused ChartImage keeps no hot spots from an earlier drawing.
        out.imageMap.clear();
        out.tips.clear();
        if (type != CHART_SURFACE) {
            // Used whole as the image map's attribute, then without its 7 leading characters and
            // closing quote for the tips: title='{label}' has 15 characters, leaving the 7 of
            // {label}.
            const std::string tip = ToolTipText(d, d.m_digits);
            out.imageMap = chart->getHTMLImageMap("clickable", "", tip);
            // The text inside title='...'.
            const std::string inner = tip.size() > 8 ? tip.substr(7, tip.size() - 8) : std::string();
            for (const HotSpot& spot : chart->hotSpots())
                out.tips.push_back({spot.x1, spot.y1, spot.x2, spot.y2, fillFields(inner, spot)});
        }
    } catch (const std::bad_alloc&) {
        doc.ReportChartError(CHART_ERR_MEMORY);
        return false;
    }
    return true;
}

// The smaller ratio keeps the whole bitmap on the page without distortion. A page of 1000 x 2000
// and a bitmap of 800 x 600 give ratios 1.125 and 3, so the result is 900 x 675 at left 50, top
// 662.
PrintPlacement PlaceOnPage(int pw, int ph, int bw, int bh) {
    PrintPlacement p{0, 0, 0, 0, 0.0};
    // An empty bitmap yields an all-zero placement and avoids dividing by zero below.
    if (bw <= 0 || bh <= 0) return p;
    const double sx = static_cast<double>(static_cast<int>(0.9 * pw)) / bw;
    const double sy = static_cast<double>(static_cast<int>(0.9 * ph)) / bh;
    p.scale = std::min(sx, sy);
    p.width = static_cast<int>(bw * p.scale);
    p.height = static_cast<int>(bh * p.scale);
    p.left = std::max((pw - p.width) / 2, static_cast<int>(pw * 0.1 * 0.5));
    p.top = std::max((ph - p.height) / 2, static_cast<int>(ph * 0.1 * 0.5));
    return p;
}

void SetChartScreenDpi(int dpiX) { screenDpi = dpiX > 0 ? dpiX : 96; }
