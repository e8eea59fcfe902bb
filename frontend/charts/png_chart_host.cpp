// praxo's chart host: windowless documents written as PNG files.
#include "frontend/charts/png_chart_host.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "frontend/charts/chart_callbacks.h"
#include "frontend/charts/chart_view.h"
#include "frontend/shell/front_tables.h"
#include "platform/files/replacing_files.h"

namespace {

// Keeps the open windowless charts and writes each one to a numbered PNG file the first time it is
// shown. InstallPngChartHooks must run first, since it sets the host pointer that the helpers and
// hooks use without a check. The open hook creates a document owned by the map, the show hook
// passes it to draw, and the close hook erases and thereby destroys it. Outcomes, good or bad, go
// out as single lines through the optional report function.
struct Host {
    PngChartOptions options;
    int next = 1;
    // The open charts; true once drawn.
    std::map<CChartDirDoc*, std::pair<std::unique_ptr<CChartDirDoc>, bool>> charts;
};
Host* host = nullptr;

void report(const std::string& line) {
    if (host->options.report) host->options.report(line);
}

void draw(CChartDirDoc* doc) {
    auto found = host->charts.find(doc);
    if (found == host->charts.end() || found->second.second) return;
    // Set before drawing, so a chart that fails is not tried again at the next show. Its file
    // number is used up as well.
    found->second.second = true;
    const std::string taken = host->options.takenFile ? host->options.takenFile() : std::string();
    std::string path = ChartFileBase(taken) + "-chart-" + std::to_string(host->next++) + ".png";
    if (!host->options.directory.empty()) {
        std::string dir = host->options.directory;
        if (dir.back() != '/') dir += '/';
        path = dir + path;
    }
    ChartImage image;
    if (!DrawChartDocument(*doc, kChartFileWidth, kChartFileHeight, chartkit::PNG, image)) {
        report("praxo: no chart file " + path + ": the chart data cannot be drawn");
        return;
    }
    // Cleared so that a stale value is not reported; a failure that leaves errno at 0 is reported
    // as EIO.
    errno = 0;
    FILE* file = open_replacing(path.c_str(), "wb");
    if (file == nullptr) {
        report("praxo: no chart file " + path + ": " + std::strerror(errno != 0 ? errno : EIO));
        return;
    }
    const bool written = std::fwrite(image.image.data(), 1, image.image.size(), file) == image.image.size();
    if (!written) {
        // Saved before discard_replacing, whose own calls could change errno.
        const int error = errno != 0 ? errno : EIO;
        discard_replacing(file);
        report("praxo: no chart file " + path + ": " + std::strerror(error));
        return;
    }
    // Success is reported only after the close, which can still fail when all bytes were accepted.
    if (close_replacing(file) != 0) {
        report("praxo: no chart file " + path + ": " + std::strerror(errno != 0 ? errno : EIO));
        return;
    }
    report("praxo: chart written to " + path);
}

}  // namespace

// A base name of "my model" becomes "my_model". The test works on bytes, so a two-byte UTF-8
// letter turns into two underscores.
std::string ChartFileBase(const std::string& takenFile) {
    std::string base = takenFile.empty() ? std::string() : GetBaseFileName(takenFile);
    if (base.empty()) return "praxo";
    for (char& c : base) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '_' || c == '-';
        if (!keep) c = '_';
    }
    return base;
}

void InstallPngChartHooks(PngChartOptions options) {
    // Static because the hooks capture nothing and reach this object through host long after the
    // function returns. A second call resets the numbering and destroys the charts still open.
    static Host instance;
    host = &instance;
    host->options = std::move(options);
    host->next = 1;
    host->charts.clear();
    ChartWindowHooks hooks;
    hooks.open = [] {
        auto doc = std::make_unique<CChartDirDoc>();
        doc->showMessage = [](const std::string& text) { report("praxo: chart: " + text); };
        // The plain pointer is taken before the move, as it serves as both map key and return
        // value.
        CChartDirDoc* raw = doc.get();
        host->charts[raw] = {std::move(doc), false};
        return raw;
    };
    hooks.close = [](CChartDirDoc* doc) { host->charts.erase(doc); };
    hooks.show = [](CChartDirDoc* doc) { draw(doc); };
    hooks.modelPath = [] { return host->options.takenFile ? host->options.takenFile() : std::string(); };
    if (host->options.baseYear) hooks.baseYear = [] { return host->options.baseYear(); };
    SetChartWindowHooks(hooks);
}
