// The configuration file and the parameter-table exports of the front end.
#include "engine/kernel/config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/kernel/format.h"
#include "engine/kernel/parameters.h"
#include "engine/kernel/text_utils.h"
#include "platform/files/replacing_files.h"

const char CONFIG_HEADER[] = "! PRAXO Custom Configuration Data:";

namespace {

// Environment variables whose names carry the version number (19).
std::string env_name(const char* suffix) {
    return "PRAXO_" + std::to_string(static_cast<int>(PRAXVERSION)) + suffix;
}

// A text ended by TXTSENTINEL or by its length, without trailing blanks.
std::string fixed_text(const char* text, int32_t length) {
    if (!text || length <= 0) return {};
    const void* end = std::memchr(text, '\0', static_cast<size_t>(length));
    size_t n = end ? static_cast<size_t>(static_cast<const char*>(end) - text)
                   : static_cast<size_t>(length);
    while (n > 0 && text[n - 1] == ' ') --n;
    return std::string(text, n);
}

// Stores a path into an 800-character field: the path, TXTSENTINEL, blanks.
// False when it does not fit.
bool store_path(const std::string& path, char* field) {
    if (path.size() > static_cast<size_t>(CFGLOC_LEN - 1)) return false;
    std::memset(field, ' ', CFGLOC_LEN);
    std::memcpy(field, path.data(), path.size());
    field[path.size()] = '\0';
    return true;
}

void clear_cfgloc(PRXTYPE& st) { store_path("", st.CFGLOC); }

std::string cfgloc_text(const PRXTYPE& st) { return fixed_text(st.CFGLOC, CFGLOC_LEN); }

std::string config_file_name() { return fixed_text(CNFNAME, sizeof CNFNAME); }

// ---------------------------------------------------------------------------
// Reading.

// Reads the next piece of a line: at most CONFIG_LINE_MAX characters; LF,
// CRLF and CR end a line. False at the end of the file.
bool read_piece(std::FILE* f, std::string& line, bool& failed) {
    line.clear();
    failed = false;
    for (;;) {
        if (line.size() >= static_cast<size_t>(CONFIG_LINE_MAX)) return true;
        int c = std::fgetc(f);
        if (c == EOF) {
            failed = std::ferror(f) != 0;
            return !line.empty();
        }
        if (c == '\n') return true;
        if (c == '\r') {
            int d = std::fgetc(f);
            if (d != '\n' && d != EOF) std::ungetc(d, f);
            return true;
        }
        line.push_back(static_cast<char>(c));
    }
}

// Free-form items: blanks or one comma separate them; a text may be quoted.
class FreeForm {
public:
    explicit FreeForm(std::string_view text) : s_(text) {}

    // The next item; false when the line ends first.
    bool next(std::string& item) {
        skip_separators();
        if (pos_ >= s_.size()) return false;
        size_t start = pos_;
        while (pos_ < s_.size() && s_[pos_] != ' ' && s_[pos_] != ',' && s_[pos_] != '\t') ++pos_;
        item.assign(s_.substr(start, pos_ - start));
        return true;
    }

    // The text item that ends the line: quoted, up to its closing quote, or
    // else the rest of the line without trailing blanks (a module path may
    // hold blanks and commas). Empty when nothing follows.
    std::string rest_text() {
        skip_separators();
        if (pos_ >= s_.size()) return {};
        char q = s_[pos_];
        if (q == '\'' || q == '"') {
            size_t close = s_.find(q, pos_ + 1);
            std::string_view t = s_.substr(pos_ + 1, close == std::string_view::npos
                                                         ? std::string_view::npos
                                                         : close - pos_ - 1);
            pos_ = s_.size();
            return std::string(t);
        }
        std::string_view t = s_.substr(pos_);
        pos_ = s_.size();
        size_t n = t.size();
        while (n > 0 && (t[n - 1] == ' ' || t[n - 1] == '\t')) --n;
        return std::string(t.substr(0, n));
    }

private:
    void skip_separators() {
        while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
        if (pos_ < s_.size() && s_[pos_] == ',') {
            ++pos_;
            while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
        }
    }
    std::string_view s_;
    size_t pos_ = 0;
};

bool parse_int(const std::string& item, int32_t& value) {
    size_t i = 0;
    if (i < item.size() && (item[i] == '+' || item[i] == '-')) ++i;
    if (i == item.size()) return false;
    for (size_t j = i; j < item.size(); ++j)
        if (item[j] < '0' || item[j] > '9') return false;
    errno = 0;
    long long v = std::strtoll(item.c_str(), nullptr, 10);
    if (errno != 0 || v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<int32_t>(v);
    return true;
}

// A decimal real as the writer produces it and as people type it: digits,
// a point, an exponent with E or D. Hexadecimal, INF and NAN are refused.
bool parse_real(std::string item, double& value) {
    if (item.empty()) return false;
    bool digit = false;
    for (char& c : item) {
        if (c == 'd' || c == 'D') c = 'E';
        if (c >= '0' && c <= '9') digit = true;
        else if (c != '+' && c != '-' && c != '.' && c != 'e' && c != 'E') return false;
    }
    if (!digit) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(item.c_str(), &end);
    if (end != item.c_str() + item.size() || errno == ERANGE || !std::isfinite(v)) return false;
    value = v;
    return true;
}

enum class LineResult { Applied, Ignored, Bad, EndOfValues };

// One line of the file.
LineResult read_line(PRXTYPE& st, std::string line) {
    while (line.size() < 7) line.push_back(' ');
    int32_t k = 0;
    FIND_PARAMETER(st, line.c_str(), 6, k);
    if (k == 0) return LineResult::Ignored;
    const ParameterDef& p = PARAMETER_TABLE[k];
    FreeForm in(std::string_view(line).substr(7));
    std::string item;
    int32_t ival = 0;
    double rval = 0.0;
    if (!in.next(item)) return LineResult::EndOfValues;
    if (p.kind == PARAM_INTEGER) {
        if (!parse_int(item, ival)) return LineResult::Bad;
    } else if (p.kind == PARAM_REAL) {
        if (!parse_real(item, rval)) return LineResult::Bad;
    } else if (k == PARAM_XSOLVR) {
        if (!parse_int(item, ival)) return LineResult::Bad;
        std::string name = in.rest_text();
        if (name.size() > static_cast<size_t>(CFGLOC_LEN - 1)) name.resize(CFGLOC_LEN - 1);
        std::memset(st.XSOLVR_MODULE, ' ', sizeof st.XSOLVR_MODULE);
        std::memcpy(st.XSOLVR_MODULE, name.data(), name.size());
        st.XSOLVR_MODULE[name.size()] = '\0';
    } else {
        // HURDLE / HRDLMS: a value in the file means a value is set.
        if (!parse_real(item, rval)) return LineResult::Bad;
        ival = 1;
    }
    int32_t status = 0;
    SET_PARAMETER(st, p.keyword, ival, rval, status);
    return status >= 1 ? LineResult::Bad : LineResult::Applied;
}

// ---------------------------------------------------------------------------
// Writing.

std::string config_line(const PRXTYPE& st, int32_t k) {
    const ParameterDef& p = PARAMETER_TABLE[k];
    std::string kw(p.keyword, 6);
    const int32_t iv = st.PARIVAL[k];
    const double rv = st.PARRVAL[k];
    auto int_line = [&](int32_t v) { return kw + "=  " + std::to_string(v); };
    auto real_line = [&](double v) {
        return kw + "=" + fmt_G(v, 16, 8, 0, 0, GZero::Fixed);
    };
    if (p.kind == PARAM_INTEGER) {
        if (iv != p.int_default) return int_line(iv);
    } else if (p.kind == PARAM_REAL) {
        if (rv != p.real_default || std::isnan(rv)) return real_line(rv);
    } else if (k == PARAM_XSOLVR) {
        if (iv != p.int_default) {
            const void* end = std::memchr(st.XSOLVR_MODULE, '\0', sizeof st.XSOLVR_MODULE);
            size_t n = end ? static_cast<size_t>(static_cast<const char*>(end) - st.XSOLVR_MODULE)
                           : sizeof st.XSOLVR_MODULE;
            return int_line(iv) + " " + std::string(st.XSOLVR_MODULE, n);
        }
    } else if (iv != p.int_default) {
        return real_line(rv);
    }
    return {};
}

// The target of a write: the file a symbolic link names, so that the link
// itself is kept.
std::string resolve_target(const std::string& path) {
    struct stat sb;
    if (lstat(path.c_str(), &sb) == 0 && S_ISLNK(sb.st_mode)) {
        char buf[PATH_MAX];
        if (realpath(path.c_str(), buf)) return buf;
    }
    return path;
}

// Candidate locations of the file, in search order.
int32_t candidates(const char* dir1, int32_t dir1_length, const char* dir2, int32_t dir2_length,
                   int32_t dir_length, std::string out[4]) {
    int32_t n = 0;
    if (const char* file = std::getenv(env_name("_CNF_FILE").c_str())) {
        if (*file && std::strlen(file) < 300) out[n++] = file;
    }
    if (const char* home = std::getenv(env_name("_HOME").c_str())) {
        size_t len = std::strlen(home);
        if (len > 0 && len < 512) {
            std::string path = home;
            if (path.back() != '/' && path.back() != '\\') path += '/';
            out[n++] = path + config_file_name();
        }
    }
    const std::string name = config_file_name();
    for (auto [text, length] : {std::pair{dir2, dir2_length}, std::pair{dir1, dir1_length}}) {
        if (dir_length > 0 && dir_length < length) length = dir_length;
        // A directory not given is the current one, named in full so that the
        // location remembered stays right when the current directory changes.
        std::string directory = fixed_text(text, length);
        if (directory.empty()) {
            char cwd[PATH_MAX];
            if (getcwd(cwd, sizeof cwd)) directory = cwd;
        }
        char joined[CFGLOC_LEN];
        JOIN_CONFIG_PATH(directory.c_str(), static_cast<int32_t>(directory.size()), name.c_str(),
                         joined);
        out[n++] = fixed_text(joined, CFGLOC_LEN);
    }
    return n;
}

}  // namespace

void BLANK_AFTER_SENTINEL(char* text, int32_t length) {
    const void* end = std::memchr(text, '\0', static_cast<size_t>(length));
    if (!end) return;
    char* p = static_cast<char*>(const_cast<void*>(end)) + 1;
    std::memset(p, ' ', static_cast<size_t>(text + length - p));
}

void JOIN_CONFIG_PATH(const char* directory, int32_t directory_length, const char* name,
                      char* path) {
    std::string dir = fixed_text(directory, directory_length);
    std::string file = fixed_text(name, static_cast<int32_t>(std::strlen(name)));
    if (!dir.empty() && dir.back() != '/') dir += '/';
    std::string joined = dir + file;
    if (joined.size() > static_cast<size_t>(CFGLOC_LEN - 1)) joined.resize(CFGLOC_LEN - 1);
    store_path(joined, path);
}

void READ_CONFIG_FILE(PRXTYPE& st, const char* path, int32_t& found, int32_t& error) {
    error = 0;
    found = 0;
    GET_PARAMETERS(st);
    const std::string name = fixed_text(path, CFGLOC_LEN);
    struct stat sb;
    if (!name.empty() && stat(name.c_str(), &sb) == 0) {
        found = 1;
        // A pipe that nobody writes would hold the start-up for ever: not read.
        std::FILE* f = S_ISDIR(sb.st_mode) ? nullptr : open_without_waiting(name.c_str(), "r");
        if (!f) {
            error = 1;
        } else {
            std::string line;
            bool failed = false;
            // The file is read up to the longest line any input may have: a
            // name of an endless input (/dev/zero) is a bad file, not a hang.
            int64_t total = 0;
            while (read_piece(f, line, failed)) {
                total += static_cast<int64_t>(line.size()) + 1;
                if (total > MAX_INPUT_LINE) {
                    failed = true;
                    break;
                }
                if (line.empty()) continue;
                LineResult r = read_line(st, line);
                if (r == LineResult::Bad) error = 1;
                if (r == LineResult::EndOfValues) break;
            }
            if (failed) error = 1;
            std::fclose(f);
        }
    }
    PUT_PARAMETERS(st);
}

void WRITE_CONFIG_FILE(PRXTYPE& st, int32_t create, const char* path, int32_t& status) {
    status = 0;
    const std::string target = resolve_target(fixed_text(path, CFGLOC_LEN));
    if (target.empty()) return;
    struct stat sb;
    const bool exists = stat(target.c_str(), &sb) == 0;
    if (!is_true(create) && !exists) return;
    if (exists && !S_ISREG(sb.st_mode)) return;

    // Through a temporary file beside the target, renamed over it only when
    // every line went out, so a failed write never loses the settings saved.
    std::string text = std::string(CONFIG_HEADER) + "\n";
    for (int32_t k = 1; k <= NUM_PARAMETERS; ++k) {
        const std::string line = config_line(st, k);
        if (!line.empty()) text += line + "\n";
    }
    if (write_whole_file(target.c_str(), text.data(), text.size())) status = LTRUE;
}

void GETCONFIG(PRXTYPE& st, const char* dir1, int32_t dir1_length, const char* dir2,
               int32_t dir2_length, int32_t dir_length, int32_t& found, int32_t& error) {
    found = 0;
    error = 0;
    std::string paths[4];
    const int32_t n = candidates(dir1, dir1_length, dir2, dir2_length, dir_length, paths);
    // Candidates may name the same file (both directories the current one, the
    // environment naming a file in it): each file is read, and its bad lines
    // reported, once.
    std::vector<std::pair<dev_t, ino_t>> read_files;
    for (int32_t i = 0; i < n; ++i) {
        struct stat sb;
        if (!paths[i].empty() && stat(paths[i].c_str(), &sb) == 0) {
            const std::pair<dev_t, ino_t> id{sb.st_dev, sb.st_ino};
            if (std::find(read_files.begin(), read_files.end(), id) != read_files.end()) continue;
            read_files.push_back(id);
        }
        if (!store_path(paths[i], st.CFGLOC)) continue;
        int32_t f = 0, e = 0;
        READ_CONFIG_FILE(st, st.CFGLOC, f, e);
        // A missing candidate does not hide the outcome of a file read before it.
        if (f) {
            found = f;
            error = e;
        }
        if (f && e == 0) return;
    }
    clear_cfgloc(st);
}

void PUTCONFIG(PRXTYPE& st, const char* dir1, int32_t dir1_length, const char* dir2,
               int32_t dir2_length, int32_t dir_length, int32_t& error) {
    error = 0;
    // Working fields changed directly (engine items, BIP) reach the file too.
    GET_PARAMETERS(st);
    int32_t status = 0;
    if (!cfgloc_text(st).empty()) {
        WRITE_CONFIG_FILE(st, LTRUE, st.CFGLOC, status);
        if (!is_true(status)) error = -1;
        return;
    }
    std::string paths[4];
    const int32_t n = candidates(dir1, dir1_length, dir2, dir2_length, dir_length, paths);
    // Candidates may name the same file (both directories the current one, the
    // environment naming a file in it): each file is read, and its bad lines
    // reported, once.
    std::vector<std::pair<dev_t, ino_t>> read_files;
    for (int32_t i = 0; i < n; ++i) {
        struct stat sb;
        if (!paths[i].empty() && stat(paths[i].c_str(), &sb) == 0) {
            const std::pair<dev_t, ino_t> id{sb.st_dev, sb.st_ino};
            if (std::find(read_files.begin(), read_files.end(), id) != read_files.end()) continue;
            read_files.push_back(id);
        }
        if (!store_path(paths[i], st.CFGLOC)) continue;
        WRITE_CONFIG_FILE(st, LTRUE, st.CFGLOC, status);
        if (is_true(status)) return;
    }
    error = -1;
    clear_cfgloc(st);
}

void GETCFGLOC(PRXTYPE& st, char* text, int32_t length) {
    BLANK_AFTER_SENTINEL(st.CFGLOC, CFGLOC_LEN);
    if (!text || length <= 0) return;
    int32_t last = 0;  // last non-blank among the first 799
    for (int32_t i = 1; i <= CFGLOC_LEN - 1; ++i) {
        char c = st.CFGLOC[i - 1];
        if (c != ' ' && c != '\0') last = i;
    }
    if (last > length - 1) last = length - 1;
    std::memcpy(text, st.CFGLOC, static_cast<size_t>(last));
    text[last] = '\0';
}

void RETTOLS(PRXTYPE& st, int32_t& count, int32_t* kinds, double* current_reals,
             double* default_reals, double* minimum_reals, double* maximum_reals,
             int32_t* current_ints, int32_t* default_ints, int32_t* minimum_ints,
             int32_t* maximum_ints) {
    GET_PARAMETERS(st);
    for (int32_t k = 1; k <= NUM_PARAMETERS; ++k) {
        const ParameterDef& p = PARAMETER_TABLE[k];
        kinds[k - 1] = p.kind;
        current_reals[k - 1] = st.PARRVAL[k];
        default_reals[k - 1] = p.real_default;
        minimum_reals[k - 1] = p.real_min;
        maximum_reals[k - 1] = p.real_max;
        current_ints[k - 1] = st.PARIVAL[k];
        default_ints[k - 1] = p.int_default;
        minimum_ints[k - 1] = p.int_min;
        maximum_ints[k - 1] = p.int_max;
    }
    count = NUM_PARAMETERS;
}

void RECTOLS(PRXTYPE& st, int32_t count, const double* reals, const int32_t* ints) {
    // The columns hold 139 parameters: a larger count must not write past them.
    if (count > NUM_PARAMETERS) count = NUM_PARAMETERS;
    for (int32_t k = 1; k <= count; ++k) {
        st.PARRVAL[k] = reals[k - 1];
        st.PARIVAL[k] = ints[k - 1];
    }
    PUT_PARAMETERS(st);
}
