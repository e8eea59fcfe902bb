// Names of parameterized test cases made from the texts the cases read.
// GoogleTest takes only letters, digits and '_' in a name.
#pragma once

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

namespace case_names {

// A phrase as a name: each run of other characters becomes one '_'.
inline std::string phrase(std::string_view text) {
    std::string name;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
        else if (!name.empty() && name.back() != '_') name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name;
}

// A text whose punctuation matters ("<=" is not "<"): each other character
// is spelled out as a word between '_'; a run of blanks is one '_'. An empty
// text is "empty", one of blanks only "blanks".
inline std::string spelled(std::string_view text) {
    std::string name;
    auto add_word = [&name](const char* word) {
        if (!name.empty() && name.back() != '_') name += '_';
        name += word;
        name += '_';
    };
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += c;
            continue;
        }
        switch (c) {
            case ' ':
                if (name.empty() || name.back() != '_') name += '_';
                break;
            case '.': add_word("dot"); break;
            case ',': add_word("comma"); break;
            case ';': add_word("semicolon"); break;
            case ':': add_word("colon"); break;
            case '+': add_word("plus"); break;
            case '-': add_word("minus"); break;
            case '*': add_word("star"); break;
            case '/': add_word("slash"); break;
            case '%': add_word("percent"); break;
            case '<': add_word("lt"); break;
            case '>': add_word("gt"); break;
            case '=': add_word("eq"); break;
            case '(': add_word("open"); break;
            case ')': add_word("close"); break;
            case '@': add_word("at"); break;
            case '!': add_word("bang"); break;
            case '?': add_word("question"); break;
            case '\'': add_word("quote"); break;
            case '\t': add_word("TAB"); break;
            case '\r': add_word("CR"); break;
            case '\n': add_word("LF"); break;
            case '_': add_word("underscore"); break;
            default: {
                char hex[8];
                std::snprintf(hex, sizeof hex, "x%02X", static_cast<unsigned char>(c));
                add_word(hex);
            }
        }
    }
    if (text.empty()) return "empty";
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name.empty() ? "blanks" : name;
}

}  // namespace case_names
