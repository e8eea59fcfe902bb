/*
 * Packs model text into an OLE compound file and unpacks it again. On the way out the text becomes
 * rich text, gets a four-byte marker in front, is laid out as the single stream CONTENTS and
 * reaches the disk through a temporary file. On the way in the stream is found by following sector
 * chains, and the marker decides whether it is parsed as rich text or taken as plain text. The
 * writer produces one fixed, simple layout, while the reader also accepts other sector sizes and
 * longer allocation tables. Failures come back as false with a message in error.
 */
#include "frontend/views/compound_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frontend/views/text_logic.h"

namespace {

// These markers sit at the very top of the 32-bit range, so a value below kFatSector can be taken
// as an ordinary sector number.
constexpr uint32_t kFree = 0xFFFFFFFFu;
constexpr uint32_t kEndOfChain = 0xFFFFFFFEu;
constexpr uint32_t kFatSector = 0xFFFFFFFDu;
constexpr uint32_t kNoStream = 0xFFFFFFFFu;
constexpr size_t kSector = 512;
constexpr size_t kMiniSector = 64;
// A stream shorter than this is kept in 64-byte mini sectors inside a container stream that
// belongs to the root entry. One of exactly 4096 bytes already uses ordinary sectors.
constexpr uint32_t kMiniCutoff = 4096;
// Each FAT sector maps 128 sectors, so 109 of them cover 13952 sectors, about 7 MB. The writer
// goes no further.
constexpr int kHeaderFatSlots = 109;
const unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Bytes are placed low first whatever the host's own order. The string must already be long
// enough, as nothing here grows it or checks the position.
void put16(std::string& s, size_t at, uint16_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}
void put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Built from the highest byte down. The unsigned char cast keeps bytes of 0x80 and above from
// spreading their sign over the result; callers must check the range first.
uint32_t get32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
    return v;
}
uint16_t get16(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}

// Rounds up: 4097 bytes in units of 512 give 9, and 0 bytes give 0.
size_t sectors_for(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit; }

// One 128-byte directory entry.
std::string dir_entry(const std::string& name, int type, uint32_t child, uint32_t start, uint32_t size) {
    std::string e(128, '\0');
    // The name field has 64 bytes, room for 31 two-byte characters and a terminator; longer names
    // are cut.
    size_t n = std::min<size_t>(name.size(), 31);
    for (size_t i = 0; i < n; ++i) put16(e, i * 2, static_cast<unsigned char>(name[i]));
    // The length is in bytes and counts the terminator, so CONTENTS with its 8 characters gives
    // 18.
    put16(e, 64, static_cast<uint16_t>((n + 1) * 2));
    e[66] = static_cast<char>(type);
    e[67] = 1;  // black
    // No siblings on either side: the root has just one child, so the directory tree is a single
    // node.
    put32(e, 68, kNoStream);
    put32(e, 72, kNoStream);
    put32(e, 76, child);
    put32(e, 116, start);
    put32(e, 120, size);
    return e;
}

std::string entry_name(const std::string& e) {
    const uint16_t bytes = get16(e, 64);
    std::string name;
    // The first test leaves out the terminator: a length of 18 yields 8 characters. The second
    // keeps a damaged length from reading past the name field. Only the low byte of each character
    // is kept.
    for (size_t i = 0; i + 2 < bytes && i < 62; i += 2) name += static_cast<char>(get16(e, i) & 0xFF);
    return name;
}

bool equal_names(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

bool WriteCompoundFile(const std::string& stream_name, const std::string& data, std::string& file,
                       std::string& error) {
    const bool mini = data.size() < kMiniCutoff;
    // For 1000 bytes this gives 16 mini sectors, one mini FAT sector and two data sectors. With
    // one FAT and one directory sector that makes 5 sectors, or 3072 bytes with the header.
    const size_t mini_count = mini ? sectors_for(data.size(), kMiniSector) : 0;
    const size_t minifat_sectors = mini ? sectors_for(mini_count * 4, kSector) : 0;
    const size_t data_sectors = mini ? sectors_for(mini_count * kMiniSector, kSector) : sectors_for(data.size(), kSector);
    const size_t dir_sectors = 1;
    // The FAT must also map its own sectors, so the count grows until it fits. With 200 data
    // sectors one FAT sector maps 128 of the 202 needed; two map 256, enough for 203.
    size_t fat_sectors = 1;
    while (fat_sectors * (kSector / 4) < fat_sectors + dir_sectors + minifat_sectors + data_sectors) ++fat_sectors;
    // Further FAT sectors would have to be listed outside the header, which this writer doesn't
    // do.
    if (fat_sectors > static_cast<size_t>(kHeaderFatSlots)) {
        error = "The model is too large for a px4 document.";
        return false;
    }
    // Layout: FAT sectors, directory, mini FAT, data (stream or mini stream).
    const uint32_t dir_start = static_cast<uint32_t>(fat_sectors);
    // Sector numbers leave out the header, so sector 0 is the block right after it.
    const uint32_t minifat_start = dir_start + 1;
    const uint32_t data_start = minifat_start + static_cast<uint32_t>(minifat_sectors);
    const size_t total = fat_sectors + dir_sectors + minifat_sectors + data_sectors;

    std::vector<uint32_t> fat(fat_sectors * (kSector / 4), kFree);
    for (size_t i = 0; i < fat_sectors; ++i) fat[i] = kFatSector;
    fat[dir_start] = kEndOfChain;
    // Links a run of adjacent sectors: first 3 and count 3 store 4, 5 and the end mark. A count of
    // 0 writes nothing, which matters because minifat_start then equals data_start.
    auto chain = [&](uint32_t first, size_t count) {
        for (size_t i = 0; i < count; ++i)
            fat[first + i] = (i + 1 < count) ? first + static_cast<uint32_t>(i) + 1 : kEndOfChain;
    };
    chain(minifat_start, minifat_sectors);
    chain(data_start, data_sectors);

    std::string header(kSector, '\0');
    std::memcpy(header.data(), kSignature, 8);
    put16(header, 24, 0x003E);
    put16(header, 26, 0x0003);
    put16(header, 28, 0xFFFE);
    // Sector sizes are stored as powers of two: 9 for 512 bytes and, on the next line, 6 for 64.
    // Both must agree with kSector and kMiniSector.
    put16(header, 30, 9);
    put16(header, 32, 6);
    put32(header, 44, static_cast<uint32_t>(fat_sectors));
    put32(header, 48, dir_start);
    put32(header, 56, kMiniCutoff);
    put32(header, 60, minifat_sectors ? minifat_start : kEndOfChain);
    put32(header, 64, static_cast<uint32_t>(minifat_sectors));
    put32(header, 68, kEndOfChain);
    // The FAT occupies the first sectors of the body, so slot i simply names sector i, and the
    // unused slots are marked free.
    for (int i = 0; i < kHeaderFatSlots; ++i)
        put32(header, 76 + static_cast<size_t>(i) * 4, i < static_cast<int>(fat_sectors) ? static_cast<uint32_t>(i) : kFree);

    std::string body(total * kSector, '\0');
    for (size_t i = 0; i < fat.size(); ++i) put32(body, i * 4, fat[i]);
    std::string dir;
    const uint32_t container_size = static_cast<uint32_t>(mini_count * kMiniSector);
    // The root entry's start and size describe the container of the mini sectors. For a large
    // stream there is no container, so it gets the end mark and size 0.
    dir += dir_entry("Root Entry", 5, 1, mini && mini_count ? data_start : kEndOfChain, mini ? container_size : 0);
    // For a small stream the start counts mini sectors within the container, hence 0 and not
    // data_start.
    const uint32_t stream_start = data.empty() ? kEndOfChain : (mini ? 0 : data_start);
    dir += dir_entry(stream_name, 2, kNoStream, stream_start, static_cast<uint32_t>(data.size()));
    // Two blank entries bring the directory to 4 x 128 = 512 bytes, so the replace below swaps
    // exactly one sector and shifts nothing behind it.
    dir += dir_entry("", 0, kNoStream, 0, 0);
    dir += dir_entry("", 0, kNoStream, 0, 0);
    // Unused entries carry no sibling or child links either.
    body.replace(dir_start * kSector, kSector, dir);
    if (mini) {
        std::string minifat(minifat_sectors * kSector, '\0');
        // For 16 mini sectors the entries run 1 to 15, then the end mark, and the other 112 are
        // free.
        for (size_t i = 0; i < minifat_sectors * (kSector / 4); ++i)
            put32(minifat, i * 4, i < mini_count ? (i + 1 < mini_count ? static_cast<uint32_t>(i + 1) : kEndOfChain) : kFree);
        body.replace(minifat_start * kSector, minifat.size(), minifat);
    }
    // The sectors are adjacent, so one copy places the whole stream. The rest of the last sector
    // keeps its zeros.
    body.replace(data_start * kSector, data.size(), data);
    file = header + body;
    return true;
}

bool ReadCompoundFileStream(const std::string& file, const std::string& stream_name, std::string& data,
                            std::string& error) {
    // Set ahead of the checks, so each early return of false already carries a message.
    error = "The file is not a valid px4 document.";
    if (file.size() < kSector || std::memcmp(file.data(), kSignature, 8) != 0) return false;
    const uint16_t shift = get16(file, 30);
    const uint16_t mini_shift = get16(file, 32);
    // Bounds the shifts below, and a sector holds at least one 128-byte directory entry.
    if (shift < 7 || shift > 16 || mini_shift > shift) return false;
    const size_t sector = size_t{1} << shift;
    const size_t mini_sector = size_t{1} << mini_shift;
    // An upper limit on the number of sectors in the file. It ends the walk below if the links run
    // in a circle.
    const size_t count = (file.size() - kSector + sector - 1) / sector + 1;
    // The header's sector may be larger than 512 bytes (version 4).
    const size_t header_size = shift == 12 ? 4096 : kSector;
    auto offset = [&](uint32_t s) -> size_t { return header_size + static_cast<size_t>(s) * sector; };

    std::vector<uint32_t> fat;
    const uint32_t fat_count = get32(file, 44);
    std::vector<uint32_t> fat_sectors;
    for (int i = 0; i < kHeaderFatSlots && fat_sectors.size() < fat_count; ++i) fat_sectors.push_back(get32(file, 76 + static_cast<size_t>(i) * 4));
    uint32_t difat = get32(file, 68);
    // Past the header's 109 slots the FAT sector numbers continue in chained sectors. The last
    // four bytes of each link to the next, which leaves 127 numbers in a 512-byte sector.
    for (size_t guard = 0; difat < kFatSector && fat_sectors.size() < fat_count && guard < count; ++guard) {
        const size_t at = offset(difat);
        if (at + sector > file.size()) return false;
        for (size_t i = 0; i + 1 < sector / 4 && fat_sectors.size() < fat_count; ++i) fat_sectors.push_back(get32(file, at + i * 4));
        difat = get32(file, at + sector - 4);
    }
    // The order must be kept: fat[s] is the successor of sector s only if the tables are joined in
    // the listed sequence.
    for (uint32_t s : fat_sectors) {
        const size_t at = offset(s);
        if (s >= kFatSector || at + sector > file.size()) return false;
        for (size_t i = 0; i < sector / 4; ++i) fat.push_back(get32(file, at + i * 4));
    }
    auto read_chain = [&](uint32_t first, std::string& out) -> bool {
        out.clear();
        // The number is checked before the loop step uses it as an index, and guard stops a chain
        // that loops. The output is whole sectors, so callers must cut it to the stream's size.
        for (uint32_t s = first, guard = 0; s != kEndOfChain; s = fat[s], ++guard) {
            if (s >= fat.size() || guard > fat.size()) return false;
            const size_t at = offset(s);
            if (at + sector > file.size()) return false;
            out.append(file, at, sector);
        }
        return true;
    };
    std::string dir;
    if (!read_chain(get32(file, 48), dir)) return false;
    const std::string root = dir.substr(0, 128);
    for (size_t e = 0; e + 128 <= dir.size(); e += 128) {
        const std::string entry = dir.substr(e, 128);
        // Entries are scanned one after another without following the tree links, and type 2 marks
        // a stream. The name matches regardless of case.
        if (entry[66] != 2 || !equal_names(entry_name(entry), stream_name)) continue;
        const uint32_t start = get32(entry, 116);
        const uint32_t size = get32(entry, 120);
        if (size == 0) {
            data.clear();
            return true;
        }
        std::string raw;
        // The limit comes from the file's own header and not from kMiniCutoff, as another writer
        // may have set it differently.
        if (size < get32(file, 56)) {
            std::string container, minifat_bytes;
            if (!read_chain(get32(root, 116), container) || !read_chain(get32(file, 60), minifat_bytes)) return false;
            // Follows the mini FAT through the container. Both the table entry and the mini sector
            // are range-checked before use, and guard ends a circular chain.
            for (uint32_t s = start, guard = 0; s != kEndOfChain; ++guard) {
                if (static_cast<size_t>(s) * 4 + 4 > minifat_bytes.size() || guard > minifat_bytes.size()) return false;
                if ((static_cast<size_t>(s) + 1) * mini_sector > container.size()) return false;
                raw.append(container, static_cast<size_t>(s) * mini_sector, mini_sector);
                s = get32(minifat_bytes, static_cast<size_t>(s) * 4);
            }
        } else if (!read_chain(start, raw)) {
            return false;
        }
        // A chain too short for the stated size is refused. Otherwise the padding goes: 1000 bytes
        // are cut from 16 mini sectors holding 1024.
        if (raw.size() < size) return false;
        data = raw.substr(0, size);
        error.clear();
        return true;
    }
    error = "The px4 document holds no model text.";
    return false;
}

std::string TextToRichText(const std::string& text) {
    std::string r =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}"
        "{\\colortbl ;\\red0\\green0\\blue0;}\\f0\\fs20 ";
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A CR LF pair is one line end, so its LF is skipped; a lone CR or LF counts as one too.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            r += "\\par\n";
            ++i;
        } else if (c == '\r' || c == '\n') {
            r += "\\par\n";
        } else if (c == '\t') {
            // The space only ends the control word. RichTextToText swallows it, so it doesn't
            // become text.
            r += "\\tab ";
        } else if (c == '\\' || c == '{' || c == '}') {
            r += '\\';
            r += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x80) {
            char hex[8];
            // Works byte by byte without regard to the encoding: 0xE9 becomes \'e9, and a UTF-8
            // character of two bytes becomes two escapes, which the reader joins again.
            std::snprintf(hex, sizeof hex, "\\'%02x", c);
            r += hex;
        } else {
            r += static_cast<char>(c);
        }
    }
    r += "}";
    return r;
}

std::string RichTextToText(const std::string& r) {
    std::string out;
    // Depth at which a destination group being skipped began (0 = none).
    int depth = 0, skip_from = 0;
    // The loop has no step of its own, so each branch must move i forward before it continues.
    for (size_t i = 0; i < r.size();) {
        const char c = r[i];
        if (c == '{') {
            ++depth;
            ++i;
            if (skip_from == 0) {
                // Font and colour tables, stylesheets and "\*" destinations hold no text.
                static const char* const kSkip[] = {"\\fonttbl", "\\colortbl", "\\stylesheet", "\\*", "\\info", "\\pict"};
                // Looked up only while nothing is being skipped, so skip_from keeps the depth of
                // the outermost skipped group.
                for (const char* k : kSkip)
                    if (r.compare(i, std::strlen(k), k) == 0) skip_from = depth;
            }
            continue;
        }
        if (c == '}') {
            // Inner groups close at a greater depth and don't end the skipping. With a font table
            // at depth 2, the brace closing a font at depth 3 changes nothing.
            if (skip_from == depth) skip_from = 0;
            --depth;
            ++i;
            continue;
        }
        // Bare line breaks in rich text are only layout; real ones come from \par and \line.
        if (c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c != '\\') {
            if (skip_from == 0) out += c;
            ++i;
            continue;
        }
        // A control symbol or word.
        ++i;
        if (i >= r.size()) break;
        const char s = r[i];
        if (s == '\\' || s == '{' || s == '}') {
            if (skip_from == 0) out += s;
            ++i;
            continue;
        }
        if (s == '\'') {
            // Needs both hex digits within the text. The position moves on by three in skipped
            // groups as well, so the digits never appear as text.
            if (i + 2 < r.size() && skip_from == 0) out += static_cast<char>(std::strtol(r.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 3;
            continue;
        }
        if (!std::isalpha(static_cast<unsigned char>(s))) {
            ++i;
            continue;
        }
        size_t w = i;
        while (w < r.size() && std::isalpha(static_cast<unsigned char>(r[w]))) ++w;
        const std::string word = r.substr(i, w - i);
        if (w < r.size() && (r[w] == '-' || std::isdigit(static_cast<unsigned char>(r[w])))) {
            ++w;
            while (w < r.size() && std::isdigit(static_cast<unsigned char>(r[w]))) ++w;
        }
        // One space after a control word belongs to it, and a second would be text: \fs20 followed
        // by a space and abc yields just abc.
        if (w < r.size() && r[w] == ' ') ++w;
        i = w;
        if (skip_from != 0) continue;
        // Line ends come back as CR LF, so text written with bare LF doesn't return byte for byte.
        if (word == "par" || word == "line") out += "\r\n";
        else if (word == "tab") out += '\t';
    }
    return out;
}

bool BuildModelDocument(const std::string& text, std::string& file, std::string& error) {
    std::string stream(4, '\0');
    // ReadModelDocument looks for this marker in the first four bytes to tell rich text from
    // plain.
    put32(stream, 0, static_cast<uint32_t>(MODEL_DOCUMENT_MARKER));
    stream += TextToRichText(text);
    return WriteCompoundFile("CONTENTS", stream, file, error);
}

bool ReadModelDocument(const std::string& file, std::string& text, bool& rich, std::string& error) {
    std::string stream;
    if (!ReadCompoundFileStream(file, "CONTENTS", stream, error)) return false;
    // The fixed rich text header alone makes a stream from BuildModelDocument longer than 16
    // bytes, so even an empty model passes this test.
    rich = stream.size() >= 16 && get32(stream, 0) == static_cast<uint32_t>(MODEL_DOCUMENT_MARKER);
    if (rich) {
        text = RichTextToText(stream.substr(4));
    } else {
        int64_t nul_line = 0;
        text = PlainFileText(stream, nul_line);
        if (nul_line > 0) {
            // Shown cut at the byte, a save would write less than the file holds.
            error = "A zero byte (NUL) on line number: " + std::to_string(nul_line);
            text.clear();
            return false;
        }
    }
    return true;
}

bool WriteModelDocument(const std::string& path, const std::string& text, std::string& error) {
    std::string file;
    if (!BuildModelDocument(text, file, error)) return false;
    // Kept beside the target so that the rename stays within one file system and replaces the old
    // document in a single step.
    const std::string temp = path + ".praxo-tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    if (!ok) error = std::strerror(errno);
    // The data must be on the disk before the rename, or a crash could leave the document's name
    // on an incomplete file. An earlier write error keeps its message.
    if (std::fflush(f) != 0 || fsync(fileno(f)) != 0) {
        if (ok) error = std::strerror(errno);
        ok = false;
    }
    // fclose stands first in the condition, so the file is closed even after a failed write.
    if (std::fclose(f) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        ok = false;
    }
    // After any failure the partial copy is removed, and the document at path is still the old
    // one.
    if (!ok) unlink(temp.c_str());
    return ok;
}
