// The engine state record. The caller owns it: it asks SIZEOFPRXTYPE for the
// size, allocates it, has INIT fill the defaults and passes it to every engine
// routine. All engine state lives here or in blocks of the work array.
//
// Field groups follow the record order of the engine's design. Each group is
// owned by one module; add a module's fields to its own group only.
// Character fields are blank padded; a shorter text ends with TXTSENTINEL.
// Character fields are declared 0-based in C++: character i of a field is
// FIELD[i - 1].
#pragma once

#include <cstdint>

#include "engine/kernel/types.h"

struct PRXTYPE {
    // ---- model text header (model text store) ----
    int32_t MODLINES;          // lines of model text
    int32_t TXTPOS;            // compile position in the model text
    int32_t SOLUTION_STATUS;   // 12 = no solution
    int32_t MODLINEH;          // handle: line-start index
    int32_t MODTEXTH;          // handle: model characters
    int32_t MODTEXTCAP;        // capacity of the text block in characters
    int32_t MODLINECAP;        // capacity of the line-start index
    int32_t MODTITLEH;         // handle: the model title's characters
    int32_t MODTITLELEN;       // title length (engine item 83)
    int32_t MODPTR;            // compilers' read position in the model text
    int32_t MODTEXT_SPARE[8];  // further words cleared by INTMEM

    // ---- memory pool (work-array memory manager) ----
    // BLKSTART[0] is not a block: the work array's address lives in WORKADDR.
    int32_t BLKSTART[MAXBLKS_LIMIT + 1];
    intptr_t WORKADDR;         // machine address of the work array
    int32_t POOLSIZE;
    int32_t POOLMINFREE;
    int32_t POOLFREE;
    int32_t BLKSIZE[MAXBLKS_LIMIT + 1];  // slot 0: NWORDSMOVED
    int32_t BLKNEXT[MAXBLKS_LIMIT + 1];
    int32_t BLKPREV[MAXBLKS_LIMIT + 1];

    // ---- pool counters ----
    int32_t BLKFREEHD;
    int32_t BLKFIRST;
    int32_t MAXBLKS;
    int32_t POOLPACKED;
    int32_t MINFREEBLKS;
    int32_t NCOMPACTS;
    int32_t NBLKMOVES;
    int32_t NFREEBLKS;

    // ---- console and command input ----
    int32_t TRACELV;
    int32_t INLEN;
    int32_t TXTWIDTH;
    UNIT AUXUNIT;
    int32_t LINECOUNT;
    int32_t INPOS;
    int32_t BATCH;
    int32_t NAMEWRDS;
    int32_t TAKEDEPTH;
    int32_t TAKEMAX;
    int32_t DIVDEPTH;
    int32_t DIVMAX;
    int32_t IFACECODE;
    UNIT INSTREAM;           // current command input (0 = the front end)
    UNIT TAKESTACK[TAKE_STACK_SIZE + 1];  // saved command-input streams
    UNIT OUTUNIT;            // current unit of reports and listings
    UNIT DIVSTACK[DIVERT_STACK_SIZE + 1];  // saved output units
    UNIT SCRUNIT;            // the front end's command window (0)

    // ---- include-file table ----
    int32_t INCCUR;            // current slot
    int32_t INCFREE;           // head of the free slots
    int32_t INCFLAG;           // reader flag
    int32_t INCLAST;           // nonzero while an include file is open
    int32_t INCMODE;           // reader mode word
    int32_t INCMAX;            // slot count (256)
    int32_t INCNEXT[INCLUDE_SLOTS + 1];
    int32_t INCPREV[INCLUDE_SLOTS + 1];
    int32_t INCBUFH[INCLUDE_SLOTS + 1];
    char INCNAME[INCLUDE_SLOTS + 1][512];
    UNIT INCSTREAM[INCLUDE_SLOTS + 1];

    // ---- compiler source buffer ----
    int32_t SRCBUFSIZE;
    int32_t BUFFPTR;
    int32_t SRCBUFLEN;
    int32_t SRCREADPOS1;
    int32_t SRCREADPOS2;
    int32_t CURLINE;

    // ---- parameter table: value columns (slot 0 is engine item 58) ----
    int32_t PARIVAL[NUM_PARAMETERS + 1];
    double PARRVAL[NUM_PARAMETERS + 1];

    // ---- parameter working fields ----
#include "engine/kernel/parameter_fields.inc"

    // ---- database texts ----
    int32_t ODBCUSERLEN;
    int32_t ODBCPWDLEN;
    int32_t ODBCTEXTMAX;

    // ---- generated-model dimensions ----
    int32_t SMROWS;
    int32_t SMCOLS;
    int32_t SMINTVARS;
    int32_t NAMESTART;
    int32_t SMNONZ;
    int32_t SMNLROWS;
    int32_t SMNLVARS;
    int32_t NVTYPED;

    // ---- instruction list ----
    int32_t ILISTH;
    int32_t STMTH;
    int32_t NUMEXP;
    int32_t NUMINS;
    int32_t MAXINS;
    int32_t MAXSTMT;
    int32_t THREADSAFEH;

    // ---- scalar model ----
    int32_t OBJSENSE;
    int32_t SCCONH;
    int32_t SCINSH;
    int32_t SCROWBEGH;
    int32_t SCROWLENH;
    int32_t SCROWTYPH;
    int32_t VTYPEH;
    int32_t SCVLBH;
    int32_t SCVUBH;
    int32_t SCROWMAPH;
    int32_t SCOBJBEG;
    int32_t SCOBJLEN;

    // ---- model tables ----
    int32_t NVARS;
    int32_t MAXVARS;
    int32_t NUMCON;
    int32_t MAXROWS;
    int32_t OBJROW;
    int32_t COLMAPH;
    int32_t ROWMAPH;
    int32_t COLMAPOFF;
    int32_t NSETS;
    int32_t NSCLVARS;
    int32_t NVECVARS;

    // ---- constants ----
    int32_t NWREAL;
    double BIGM;
    double PINF;

    // ---- message arguments ----
    int32_t ERRIA1;
    int32_t ERRIA2;
    int32_t ERRIA3;
    int32_t ERRIA4;
    double ERRRA1;
    double ERRRA2;
    double ERRRA3;

    // ---- solver library and start time ----
    intptr_t KSENV;
    intptr_t KSMODEL;
    int32_t MODHIDDEN;
    int32_t STABLEFLAG;
    double STARTSECS;
    int32_t STARTDAY;
    intptr_t USERFUNC;
    intptr_t USERLIB;
    int32_t PROMPTDIALOG;
    int32_t ODBCLINKW;
    int32_t XLLINKW;
    int32_t DUMMYROW;

    // ---- current solution ----
    int32_t SOLSTATE;
    int32_t SOLINF;
    double SOLOBJ2;
    int32_t SOLVER_STATUS_INTS[16];
    double SOLVER_STATUS_REALS[16];

    // ---- callable-API link ----
    intptr_t APILINK;
    int32_t IOBUFLEN;
    char IOBUF[4096];

    // ---- run flags and results ----
    int32_t MODCLASS;
    int32_t ALLOCMODE;
    int32_t SOLSTAT;
    int32_t SYNTAXMODE;
    int32_t SYNTAXSEEN;
    int32_t SHOWERRPOS;
    int32_t GENFLAG;
    int32_t PARAMFORCE;
    double KSOBJ;
    int32_t INTERRUPT_STATUS;

    // ---- outline, K-best and stochastic data ----
    int32_t SOLVEDEPTH;
    int32_t ERRLINE;
    int32_t INTERRUPT;
    int32_t SHOWERRLIN;
    int32_t LASTERR;
    int32_t NSTAGES;
    int32_t NOOUTPUT;

    // ---- text buffers ----
    char CMDBUF[CMDBUF_LEN];
    char CMDLINE[CMDBUF_LEN];
    char SRCBUF[SRCBUF_LEN];
    char OUTLINE[OUTLINE_LEN];
    char ODBCUSER[128];
    char ODBCPWD[128];
    char CFGLOC[800];
    char ERRTXT[800];
    char ERRTXT2[800];
    char XSOLVR_MODULE[800];

    // ---- prompts and special characters ----
    char ARGPROMPT[2];
    char CMDPROMPT[2];
    char CURPROMPT[2];
    char LNUMCHAR;
    char STARCHAR;
    char CMTCHAR;
    char CRCHAR;
    char LFCHAR;
    char NULCHAR;
    char TILDECHAR;
    int32_t ROWBLOCKFLAG;
    int32_t ROWBLOCKH;

    // ---- solver log and files ----
    int32_t LOGOPEN;
    int32_t LOGKEEP;
    int32_t LOGCON;
    UNIT LOGSTREAM;
    char LOGFILE[800];
    int32_t LOGLEVEL;
    char SOLVER_PARAM_FILE[800];

    // ---- tail ----
    double CLKSTART;
    double CLKSTOP;
    double CLKELAPSED;
    int32_t NPOSD;
    int32_t MAXPOSD;
    int32_t POSDH;
    int32_t POSDCOUNT;
    int32_t POSD2H;
    int32_t DISTFLAG;
    char XSOLVRTXT[800];
    intptr_t RLINK;
    intptr_t RLINKLIB;
    double RLINKREAL;
};

// Process-wide tables written by INIT (one copy per loaded engine).
extern char CNFNAME[12];
extern char TXTSENTINEL;
extern char TABCHAR;
extern int32_t DISTRIBUTION_TYPE_CODES[28];
extern char PROGDIR[4096];
extern char CONOPTPATH[4096];

// Size of the record in bytes, for callers that allocate it.
int32_t SIZEOFPRXTYPE();
// Fills a fresh record's defaults.
void INIT(PRXTYPE& state);
// Sets the working field of FILFMT to 1 (the desktop program calls it after INIT).
void WNDPARAM(PRXTYPE& state);
