// The command file each engine state took last (TAKE), kept beside the state
// record: the callable library hands it to its caller, and praxo names its
// chart files after it.
#pragma once

#include <string>

struct PRXTYPE;

// Remembers name (up to the text sentinel or a zero byte) as st's last TAKE.
void NOTE_TAKEN_FILE(const PRXTYPE& st, const char* name);
// st's last TAKE; empty before the first.
std::string LAST_TAKEN_FILE(const PRXTYPE& st);
// Forgets st's file (a fresh record at the same address starts empty).
void FORGET_TAKEN_FILE(const PRXTYPE& st);
