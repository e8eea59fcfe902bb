/*
 * Converts text between its forms in listings, windows and files, and finds matching parentheses.
 * ReadWholeFile and PlainFileText serve the way in from a file, WindowTextAsFile and
 * WritePlainTextFile the way out. The two matching functions count each parenthesis they meet, so
 * comments and quotes have to be blanked first by BlankCommentsAndQuotes, which keeps all
 * positions unchanged. The functions share no state, and those that open files report a failure
 * through their return value and an error text.
 */
#include "frontend/views/text_logic.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

void StripListingLineNumbers(char* text, int& count) {
    // Prefixes are only dropped, so out never gets ahead of p and the text can be rewritten in its
    // own buffer.
    char* out = text;
    const char* p = text;
    count = 0;
    while (*p != '\0') {
        const char* line = p;
        const char* q = p;
        while (*q == ' ') ++q;
        while (*q >= '0' && *q <= '9') ++q;
        while (*q == ' ') ++q;
        // Without a ']' after the blanks and digits, the line is copied from its start. Digits are
        // not required, and a blank after the ']' is kept: "12 ] X" becomes " X".
        p = (*q == ']') ? q + 1 : line;
        while (*p != '\0') {
            const char c = *p++;
            *out++ = c;
            ++count;
            if (c == '\n') break;
        }
    }
    *out = '\0';
    ++count;
}

std::string StripListingLineNumbers(const std::string& text) {
    std::string copy = text;
    int count = 0;
    StripListingLineNumbers(copy.data(), count);
    copy.resize(static_cast<size_t>(count - 1));
    return copy;
}

bool NormalizeLineBreaks(const std::string& t, std::string& out) {
    out.clear();
    out.reserve(t.size() + t.size() / 8 + 64);
    bool met = false;
    const size_t n = t.size();
    for (size_t i = 0; i < n;) {
        // This test must come before the one for CR LF. Otherwise the first CR would be copied
        // alone and CR CR LF would come out unchanged.
        if (i + 2 < n && t[i] == '\r' && t[i + 1] == '\r' && t[i + 2] == '\n') {
            out += "\r\n";
            i += 3;
            met = true;
        } else if (i + 1 < n && t[i] == '\r' && t[i + 1] == '\n') {
            out += "\r\n";
            i += 2;
            met = true;
        } else if (t[i] == '\n') {
            out += "\r\n";
            ++i;
            met = true;
        } else {
            out += t[i++];
        }
    }
    return met;
}

std::string TextWindowTitle(DocumentKind kind, const std::string& windowName) {
    const std::string k = (kind >= 0 && kind < DOCUMENT_KIND_COUNT) ? WindowKindNames[kind] : "";
    if (windowName.empty()) return k;
    if (k.empty()) return windowName;
    if (kind == KIND_COMMAND_WINDOW || kind == KIND_GRAPH) return k;
    return k + " - " + windowName;
}

std::string NewWindowName(int childCount) { return "Praxo" + std::to_string(childCount); }

int CountLines(const std::string& text, const std::string& line_end) {
    int n = 1;
    for (size_t p = text.find(line_end); p != std::string::npos; p = text.find(line_end, p + line_end.size()))
        ++n;
    return n;
}

std::string DropLeadingLines(const std::string& text, int first, const std::string& line_end) {
    if (first <= 0) return text;
    size_t pos = 0;
    for (int i = 0; i < first; ++i) {
        size_t e = text.find(line_end, pos);
        if (e == std::string::npos) return "";
        pos = e + line_end.size();
    }
    // Every kept line stays whole, however long it is.
    return text.substr(pos);
}

void BlankCommentsAndQuotes(std::string& t) {
    const size_t n = t.size();
    for (size_t i = 0; i < n; ++i) {
        char end = 0;
        if (t[i] == '!')
            end = ';';
        else if (t[i] == '"' || t[i] == '\'')
            end = t[i];
        if (end == 0) continue;
        size_t j = i;
        // The opening character is blanked before the search, because a quote closes with the same
        // character and would otherwise end at once. An unclosed comment or quote is blanked to
        // the end of the text.
        t[j++] = ' ';
        while (j < n && t[j] != end) t[j++] = ' ';
        if (j < n) t[j] = ' ';
        i = j;
    }
}

bool FindMatchingParentheses(const std::string& b, int s, int& open, int& close) {
    open = close = -1;
    const int n = static_cast<int>(b.size());
    if (s < 1 || s > n) return false;
    const char c = b[static_cast<size_t>(s - 1)];
    int depth = 1;
    if (c == ')') {
        // In "(a(b))" with s 6, depth rises to 2 at index 4, falls to 1 at index 2 and to 0 at
        // index 0, giving open 0 and close 5.
        for (int i = s - 2; i >= 0; --i) {
            if (b[static_cast<size_t>(i)] == ')') ++depth;
            if (b[static_cast<size_t>(i)] == '(' && --depth == 0) {
                open = i;
                close = s - 1;
                break;
            }
        }
    } else if (c == '(') {
        for (int i = s; i < n; ++i) {
            if (b[static_cast<size_t>(i)] == '(') ++depth;
            if (b[static_cast<size_t>(i)] == ')' && --depth == 0) {
                open = s - 1;
                close = i;
                break;
            }
        }
    }
    return open >= 0 && close >= 0;
}

bool MatchParenthesis(const std::string& b, int start, int end, int& target) {
    const int n = static_cast<int>(b.size());
    if (n == 0) return false;
    if (end - start == 1 && start >= 0 && start < n && (b[static_cast<size_t>(start)] == '(' || b[static_cast<size_t>(start)] == ')')) {
        const bool forward = b[static_cast<size_t>(start)] == '(';
        // The loop counts the selected parenthesis itself, so depth starts at 0 here and not at 1
        // as in FindMatchingParentheses. Going backward, it runs below zero and returns to 0 at
        // the match.
        int depth = 0;
        for (int i = start; i >= 0 && i < n; i += forward ? 1 : -1) {
            if (b[static_cast<size_t>(i)] == '(') ++depth;
            if (b[static_cast<size_t>(i)] == ')') --depth;
            if (depth == 0) {
                target = i;
                return true;
            }
        }
        return false;
    }
    int fwd = -1;
    for (int i = std::max(start, 0); i < n; ++i)
        if (b[static_cast<size_t>(i)] == '(' || b[static_cast<size_t>(i)] == ')') {
            fwd = i;
            break;
        }
    int back = -1;
    for (int i = std::min(start, n - 1); i >= 0; --i)
        if (b[static_cast<size_t>(i)] == '(' || b[static_cast<size_t>(i)] == ')') {
            back = i;
            break;
        }
    if (fwd < 0 && back < 0) return false;
    // A tie goes forward: from 5, parentheses at 3 and 7 give 7.
    if (fwd < 0 || (back >= 0 && start - back < fwd - start))
        target = back;
    else
        target = fwd;
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
    text.clear();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    // A kernel file (/proc, /sys) says it is empty and may never end: what
    // the system cannot size is read only up to a limit.
    struct stat info {};
    const bool sized = ::fstat(::fileno(f), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
    char chunk[64000];
    size_t got;
    bool too_long = false;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        // The check comes before the append, so text never holds more than the limit. A regular
        // file with a reported size is read without this limit.
        if (!sized && text.size() + got > kUnknownSizeReadLimit) {
            too_long = true;
            break;
        }
        text.append(chunk, got);
    }
    // The error state must be read before fclose ends the stream. After a read error, text still
    // holds the part that was read.
    const bool bad = std::ferror(f) != 0;
    if (bad) error = std::strerror(errno);
    std::fclose(f);
    if (too_long) {
        text.clear();
        error = "a file of unknown size, longer than 16 MiB";
        return false;
    }
    return !bad;
}

std::string ToLineFeeds(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

std::string WindowTextAsFile(const std::string& text) {
    std::string out = ToLineFeeds(text);
    if (!out.empty() && out.back() != '\n') out += '\n';
    return out;
}

int64_t WritePlainTextFile(const std::string& path, const std::string& text, std::string& error) {
    // The temporary file lies in the same directory because rename cannot move a file between file
    // systems.
    const std::string temp = path + ".praxo-tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    const size_t total = text.size();
    const char* data = text.c_str();
    size_t done = 0;
    while (done < total) {
        ssize_t w = ::write(fd, data + done, total - done);
        // write may take only part of the data, so the loop goes on from done, and an interrupted
        // call is repeated.
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += static_cast<size_t>(w);
    }
    bool ok = done == total;
    if (!ok) error = std::strerror(errno != 0 ? errno : ENOSPC);
    // The data must reach the disk before the rename, or a system crash could leave path naming an
    // incomplete file.
    if (ok && ::fsync(fd) != 0) {
        error = std::strerror(errno);
        ok = false;
    }
    // close runs after a failure too, so that the descriptor is released, but the earlier error
    // text is then kept.
    if (::close(fd) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    if (ok) {
        // Keep the permissions of the file being replaced.
        struct stat sb;
        if (::stat(path.c_str(), &sb) == 0) ::chmod(temp.c_str(), sb.st_mode & 07777);
        if (std::rename(temp.c_str(), path.c_str()) != 0) {
            error = std::strerror(errno);
            ok = false;
        }
    }
    // Each failure after the open ends here, so no temporary file is left beside path.
    if (!ok) {
        ::unlink(temp.c_str());
        return -1;
    }
    return static_cast<int64_t>(total);
}

std::string PlainFileText(const std::string& bytes, int64_t& nul_line) {
    nul_line = 0;
    // One zero byte that ends the file is the text's terminator.
    const size_t size = !bytes.empty() && bytes.back() == '\0' ? bytes.size() - 1 : bytes.size();
    const size_t nul = bytes.find('\0');
    // A single NUL at the end lies exactly at size, and npos is larger still, so neither counts.
    // With two NULs at the end, the first lies below size and is reported.
    if (nul < size) {
        // Its line as the engine counts lines: LF, CR LF and CR each end one.
        nul_line = 1;
        for (size_t i = 0; i < nul; ++i) {
            // CR LF counts once, at its LF. Reading i + 1 stays in range because i is below nul.
            if (bytes[i] == '\n' || (bytes[i] == '\r' && bytes[i + 1] != '\n')) ++nul_line;
        }
    }
    // An inner NUL stays in the returned text, so the caller has to look at nul_line before using
    // it.
    return bytes.substr(0, size);
}

std::string NulLineMessage(const std::string& path, int64_t line) {
    return "Error reading file:\n    " + path + "\nA zero byte (NUL) on line number: " + std::to_string(line) +
           "\nThe file is not opened: a window would show its text cut at that byte.";
}
