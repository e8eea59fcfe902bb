// Names that are no regular file, told apart without opening them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/files/special_files.h"

namespace {

TEST(SpecialFiles, WhatANameIsWhenItIsNoRegularFile) {
    // mkdtemp writes the chosen name over the X's, so the pattern is a writable array and is
    // copied into dir only after the call.
    char pattern[] = "/tmp/special_files_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string file = dir + "/m.prx", pipe = dir + "/fifo.prx", link = dir + "/link.prx";
    if (FILE* f = std::fopen(file.c_str(), "w")) std::fclose(f);
    // With no writer on this FIFO, a blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    // A null kind covers a regular file, a link to one and a missing name alike.
    struct Case {
        std::string name;
        const char* kind;
    } cases[] = {
        {file, nullptr},  {link, nullptr},       {dir + "/missing", nullptr},
        {dir, "a folder"}, {pipe, "a pipe (FIFO)"}, {"/dev/null", "a device"},
    };
    for (const Case& c : cases) {
        const char* kind = special_file_kind(c.name.c_str());
        // Null becomes "none" on both sides, so kinds compare by text, not by pointer.
        EXPECT_EQ(kind == nullptr ? std::string("none") : std::string(kind), c.kind == nullptr ? "none" : c.kind)
            << c.name;
    }
    std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
