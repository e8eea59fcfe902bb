// The engine state record. The caller owns it: it asks SIZEOFPRXTYPE for the
// size, allocates it cleared to zeros, has INIT fill the defaults and passes
// it to every engine routine. All engine state lives here or in blocks of the work array.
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
    int32_t MODTEXTSIZE;       // size of the text block in characters
    int32_t MODLINECAP;        // capacity of the line-start index
    int32_t MODTITLEH;         // handle: the model title's characters
    int32_t MODTITLELEN;       // title length (engine item 83)
    // the object view of the model browser: entries' kinds, levels and name
    // ends (int blocks), their names back to back (character block)
    int32_t NOBJVIEW;          // entries
    int32_t OBJVWCAP;          // capacity of the three per-entry blocks
    int32_t OBJVWKINDH;
    int32_t OBJVWLEVELH;
    int32_t OBJVWENDH;
    int32_t OBJVWTEXTH;
    int32_t OBJVWTEXTCAP;      // characters of OBJVWTEXTH
    // the model outline of the model browser: the same entry layout as the
    // object view, with a source line per entry
    int32_t NOUTLINE;          // entries
    int32_t OUTLCAP;           // capacity of the four per-entry blocks
    int32_t OUTLKINDH;
    int32_t OUTLLEVELH;
    int32_t OUTLLINEH;
    int32_t OUTLENDH;
    int32_t OUTLTEXTH;
    int32_t OUTLTEXTCAP;       // characters of OUTLTEXTH
    int32_t OUTLCAPTION;       // kind of the latest level-1 entry, -1 none
    int32_t MODPTR;            // compilers' read position in the model text
    // the columns of an imported model file in the file's order (their names
    // in the imported text, NAMELEN characters each): generation numbers
    // the columns in that order while the text is the import's
    int32_t IMPCOLH;           // handle: character block
    int32_t NIMPCOLS;          // names, 0 when the text is not an import's
    int32_t MODTEXT_SPARE[6];  // further words cleared by INTMEM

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
    // First descriptor not handed out since INTMEM: it and every one above
    // it are free and clear (the free list holds only released ones).
    int32_t BLKFRESH;

    // ---- console and command input ----
    int32_t TRACELV;
    int32_t INLEN;
    int32_t INPIECE;         // INPUT_PIECE_* bits of the line read last (0: a whole line)
    int32_t INPIECELEN;      // characters of that piece as read, trailing blanks included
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
    int32_t ECHOSECRET;      // set by a caller about to read a password: the next
                             // line read is not echoed (see console.h)
    int32_t TYPEDINPUT;      // 1 while the front end's lines are typed by a person
                             // (asked again after a refused reply), 0 for a script
    int32_t WRITEFAILING;    // nonzero while ERRMSH reports a failed file write
    int32_t ERRCODE;         // code of the error block being written
    int32_t ONCECOUNT;       // calls with the once-only codes since the last solve start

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
    // the FILE() character source (INCCUR is the top of the open stack)
    int32_t INCDATA;           // slot of the text data file read last (0 = none)
    int32_t INCLINELEN[INCLUDE_SLOTS + 1];  // length of the line held for the slot (in INCBUFH)
    int32_t INCLINEPOS[INCLUDE_SLOTS + 1];  // last character consumed in it
    int32_t INCCMTFLAG[INCLUDE_SLOTS + 1];  // data files: a comment goes on to the next line
    int32_t INCQUOTE;          // quote character of the quoted text being read from an include file (0 none)
    int32_t CURMODLINE;        // model-text line the character source is in
    int32_t PENDLEN;           // characters queued in PENDCHARS
    int32_t PENDCNT;           // of those, still to be delivered
    char PENDCHARS[8];
    char QUOTESTATE;           // quote open in the model text (0 = none)
    int32_t PENDFROMFILE;      // 1 when the queued character came from an included file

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

    // ---- compiler core (symbol reader and statement compiler) ----
    int32_t NBIGNUMS;          // numbers read that overflowed and became PINF
    int32_t LASTMARK;          // last source line recorded by a LINEMARK in this call
    int32_t OUTWRITES;         // open write-style output items of the statement
    int32_t COMPSECTION;       // section the compiler is in between calls (COMPILE_SECTION_*)
    int32_t ILISTFULL;         // 1 once an append found the block full and could not grow it

    // ---- scalar model ----
    // The array slots hold a process-heap address in heap mode (bit 0 of
    // ALLOCMODE) and a block handle otherwise, so they are pointer-sized.
    int32_t MAXSCCON;          // capacity of the constant array
    int32_t NSCCON;            // constants in use
    int32_t MAXSCINS;          // capacity of the instruction-word array
    int32_t NSCINS;            // instruction words in use
    int32_t OBJSENSE;          // 1 minimise, -1 maximise, 0 not set
    int32_t SCCONBASE;         // added to a constant's position in its operand word
    intptr_t SCCONH;
    intptr_t SCINSH;
    intptr_t SCROWBEGH;
    intptr_t SCROWLENH;
    intptr_t SCROWTYPH;
    intptr_t VTYPEH;
    intptr_t SCVLBH;
    intptr_t SCVUBH;
    intptr_t SCROWMAPH;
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
    // per-variable arrays (entries 1..MAXVARS; scalars at the bottom, the
    // attribute variables in the top NVECVARS entries)
    int32_t VARSETH;           // int: how the value was set
    int32_t VARSTATH;          // int: status code (VariableStatus)
    int32_t VARTYPH;           // int: type (1 integer)
    int32_t VARVALH;           // real: value
    int32_t VARDJH;            // real: reduced cost
    int32_t VARLBH;            // real: lower bound word
    int32_t VARUBH;            // real: upper bound word
    int32_t VARSTAGEH;         // int: stage (stochastic models only)
    int32_t VARRVH;            // int: random-variable binding (stochastic only)
    int32_t VARSP1H;           // int: third stochastic array
    // per-row arrays (entries 1..MAXROWS; ROWBEGH has one more)
    int32_t ROWBEGH;
    int32_t ROWI1H;
    int32_t ROWTYPH;
    int32_t ROWI2H;
    int32_t ROWI3H;
    int32_t ROWNAMEH;
    int32_t ROWVARBEGH;        // first entry of each row in ROWVARH
    int32_t ROWNVARH;          // variable count of each equality row
    int32_t ROWSTAGEH;         // stochastic only
    int32_t ROWSP1H;           // stochastic only
    int32_t ROWSP2H;           // stochastic only
    int32_t ROWSLKH;           // real: slack
    int32_t ROWDUALH;          // real: dual value
    int32_t SAROWH;            // generated rows' index frames
    int32_t NFRAMEVALS;        // frame values used in SAROWH
    int32_t MAXFRAMEVALS;      // capacity of SAROWH
    // set tables (every per-set table holds MAXSETS entries)
    int32_t MAXSETS;
    int32_t SETNAMEH;          // set names (packed name block)
    int32_t SETHASHH;
    int32_t SETHASHSZ;
    int32_t SETIXBEGH;
    int32_t SETATTRH;
    int32_t SETELEMH;
    int32_t SETI4H;            // -1 dense, 0 sparse, > 0 a block of the set
    int32_t SETVARH;
    int32_t SETCARDH;
    int32_t SETDEPBEGH;
    int32_t SETI5H;
    int32_t SETCONDBEGH;
    int32_t SETTUPH;
    int32_t SETBKTH;
    int32_t SETBKTSZH;
    int32_t SETCAPH;
    int32_t SETLATEH;
    int32_t SETLATEVARH;
    int32_t SETLATECAPH;
    int32_t NLATEMEMB;         // late members over all sets (> 0: arrays out of order)
    int32_t SETHCOLL;          // member-hash statistics
    int32_t SETHLOOK;
    int32_t SETHGROW;
    int32_t IXSETLSTH;         // index sets of the derived sets
    int32_t NIXSETLST;
    int32_t MAXIXSETLST;
    int32_t SETDEPH;           // parent sets as declared
    int32_t NSETDEP;
    int32_t MAXSETDEP;
    int32_t SETCONDH;          // compiled membership conditions
    int32_t NSETCOND;
    int32_t MAXSETCOND;
    // attribute and member-name tables
    int32_t ATTRNAMEH;
    int32_t NATTRS;
    int32_t MAXATTRS;
    int32_t ATTRHASHH;
    int32_t ATTRHASHSZ;
    int32_t ATTRSETH;          // owner set of each attribute
    int32_t ELEMNAMEH;
    int32_t NELEMS;
    int32_t MAXELEMS;
    int32_t ELEMHASHH;
    int32_t ELEMHASHSZ;
    // further name tables (names handle, count, capacity, hash handle, hash size)
    int32_t SCLNAMEH;          // scalar variable names; count NSCLVARS
    int32_t MAXSCLVARS;
    int32_t SCLHASHH;
    int32_t SCLHASHSZ;
    int32_t RNAMEH;            // row names
    int32_t NROWNAMES;
    int32_t MAXRNAMES;
    int32_t RNAMEHASHH;
    int32_t RNAMEHASHSZ;
    int32_t SUBMNAMEH;         // submodel names
    int32_t NSUBMODELS;
    int32_t MAXSUBMODELS;
    int32_t SUBMHASHH;
    int32_t SUBMHASHSZ;
    int32_t SUBMRANGEH;        // per submodel k: first (entry 2k-1) and last (2k) statement number
    int32_t PROCNAMEH;         // procedure names
    int32_t NPROCS;
    int32_t MAXPROCS;
    int32_t PROCHASHH;
    int32_t PROCHASHSZ;
    int32_t PROCNPARH;         // per procedure: its number of parameters
    int32_t PARNAMEH;          // parameter names of the procedure being compiled
    int32_t NPARAMS;
    int32_t MAXPARAMS;
    int32_t PARHASHH;
    int32_t PARHASHSZ;
    int32_t SOSNAMEH;          // SOS and cardinality set names
    int32_t NSOSSETS;
    int32_t MAXSOSSETS;
    int32_t SOSHASHH;
    int32_t SOSHASHSZ;
    int32_t ADNAMEH;           // all-different set names
    int32_t NALLDIFF;
    int32_t MAXALLDIFF;
    int32_t ADHASHH;
    int32_t ADHASHSZ;
    int32_t DISTNAMEH;         // distribution names (stochastic models)
    int32_t NDISTS;
    int32_t MAXDISTS;
    int32_t DISTHASHH;
    int32_t DISTHASHSZ;
    int32_t CCPNAMEH;          // chance-constraint set names
    int32_t NCCPSETS;
    int32_t MAXCCPSETS;
    int32_t CCPHASHH;
    int32_t CCPHASHSZ;
    // run-time input lists (DATA '?' and INIT '?')
    int32_t RTASKH;
    int32_t NRTASK;
    int32_t MAXRTASK;
    int32_t RTINITH;
    int32_t NRTINIT;
    int32_t MAXRTINIT;
    // primitive index sets of the row names
    int32_t ROWNAMESETH;
    int32_t NROWNAMESETS;
    int32_t MAXROWNAMESETS;
    int32_t ROWNAMESETBEGH;    // per row name: its first entry in ROWNAMESETH
    int32_t ROWNAMEDIMH;       // per row name: its number of index positions
    int32_t MAXROWNAMES;       // entries of ROWNAMESETBEGH and ROWNAMEDIMH
    // sets used by the main model (slot 1) and each submodel (slot k + 1):
    // per slot the handle of a flag block (one entry per set) and its size
    int32_t SETUSEH;
    int32_t SETUSEN;
    // generated-row lookup cursor and the widths of numbered solver-side names
    int32_t ROWCURSOR;
    int32_t COLNAMEWIDTH;
    int32_t ROWNAMEWIDTH;
    // the compiler's index stack: the index variables of the set loops in scope
    int32_t NINDEX;
    int32_t INDEXID[48];
    int32_t INDEXBIND[48];     // per entry: the entry of an enclosing loop it is bound to, 0 for none
    char INDEXNAME[48][64];
    // compile-time output lists (data-output operations)
    int32_t OPENDH;
    int32_t NOUTOPS;
    int32_t MAXOUTOPS;
    int32_t OPWORDH;
    int32_t NOPWORDS;
    int32_t MAXOPWORDS;
    int32_t TXTLITH;
    int32_t NTXTLIT;
    int32_t MAXTXTLIT;
    int32_t OUTPROGH;
    int32_t OUTPROGBEGH;
    int32_t NOUTPROG;
    int32_t MAXOUTPROG;
    // name tables
    int32_t LDNAMEH;           // live distribution names (stochastic models)
    int32_t NLIVEDIST;
    int32_t MAXLIVEDIST;
    int32_t LDHASHH;
    int32_t LDHASHSZ;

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
    int32_t SOLVEDVALUES;      // LTRUE once the running solve put an incumbent into VARVALH

    // ---- callable-API link ----
    intptr_t APILINK;
    int32_t IOBUFLEN;          // record buffer capacity (4096)
    char IOBUF[4096];          // record buffer: an error message's text for the caller
    int32_t RECFLAG;           // above 0 while an error message is recorded
    int32_t RECPOS;            // characters recorded so far
    int32_t APIINPUTEND;       // 1 once the caller's script has no more lines
    // How the commands of a run ended early, counted from the run's start: a
    // line refused (a zero byte, an endless or unreadable line: that input is
    // read no further), and command reading stopped after errors (message 8,
    // a batch run ended).
    int32_t INPUTCUTS;
    int32_t INPUTSTOPS;
    char APIPROMPT[4];         // one-pair prompt of the line being read, NUL-ended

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
    // compiled procedures, moved out of the I-list (same word format)
    int32_t PROCCODEH;         // the words of all procedures, one after the other
    int32_t PROCBEGH;          // NPROCS + 1 entries: first word of each procedure, then one past the last
    int32_t PROCWORDS;         // words in use in PROCCODEH
    int32_t PROCCAP;           // size of the PROCCODEH block in words
    // the compile driver and the need tests (the expression table is STMTH,
    // its thread-safety flags THREADSAFEH, its capacity MAXSTMT)
    int32_t CMPTEXTH;          // copy of the model text of the last successful compile
    int32_t CMPTEXTLEN;
    int32_t GENTEXTH;          // copy of the model text of the last generation
    int32_t GENTEXTLEN;
    int32_t NEXTREFS;          // external-data references met by the compile
    int32_t INPUTFAILED;       // message of a data input that failed in this compile (0: none);
                               // the compile went on only to find the output operations
    int32_t SOLVEPASS;         // solver driver's pass counter: generate only while 0
    int32_t SECTKIND;          // section-kind marker of the outline (-1 = none)
    int32_t DSNAMEH;           // data-source name kept open by the database link
    int32_t DSNAMELEN;

    // ---- outline, K-best and stochastic data ----
    int32_t SOLVEDEPTH;
    int32_t ERRLINE;
    int32_t INTERRUPT;
    int32_t SHOWERRLIN;
    int32_t LASTERR;
    int32_t NSTAGES;
    int32_t NOOUTPUT;

    // ---- model executor ----
    int32_t CALCSETCNT;        // variable values stored by CALC assignments
    int32_t CALCRUNNING;       // 1 while a numeric run of the executor is active (engine item 89)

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

    // ---- solver driver: custom solver-library parameters ----
    // The APISET / @APISET list: APIPARSH holds three reals per entry (id,
    // type 0 int / 1 double, value). APIPARCHG is set to -1 by every change
    // so the next solve generates again. PARFILESEEN bit 0: the KORVA.PAR
    // notice was printed during this solve command.
    int32_t NAPIPARS;
    int32_t APIPARSH;
    int32_t APIPARCHG;
    int32_t PARFILESEEN;
    int32_t SOLVECLASS;        // solver route of the last run: 1 global, 2 multistart, 3 standard
                               // integer, 4 standard continuous, 5 barrier, 7 branch-and-price

    // ---- solver driver: K-best store and block structure ----
    // The stored K-best solutions, entries 1..NKBEST. Per-solution blocks
    // hold one element per entry; the array blocks hold KBVARWIDTH (values,
    // reduced costs) or KBROWWIDTH (slacks, duals) elements per entry. The
    // widths are those of the model the store was filled from, so that a
    // restore can refuse a model of another shape.
    int32_t KBVARVALH;         // real: variable values
    int32_t KBVARDJH;          // real: reduced costs
    int32_t KBROWSLKH;         // real: row slacks
    int32_t KBROWDUALH;        // real: row duals
    int32_t KBSTATUSH;         // int: solution status
    int32_t KBDUALCOH;         // int: DUALCO when found
    int32_t KBITERSH;          // int: solver iterations (SOLSTATE)
    int32_t KBSTEPSH;          // int: extended solver steps (SOLSTATE2)
    int32_t KBOBJH;            // real: objective
    int32_t KBBOUNDH;          // real: objective bound
    int32_t KBINFH;            // real: infeasibility
    int32_t KBVARWIDTH;        // NVARS when the store was filled
    int32_t KBROWWIDTH;        // NUMCON + 1 when the store was filled
    int32_t NBLOCKS;           // blocks of the last block structure passed (highest block + 1)

    // ---- solver driver: result summary ----
    // Values of the last solve read by the result summary; a real of -PINF
    // means "not available".
    int32_t SUMBANNERDONE;     // the version banner was written in this run
    int32_t NUMERRSHOWN;       // the last solve's numeric error has been reported
    double KSINF;              // infeasibility
    double KSBOUND;            // objective bound
    int32_t SOLSTATE2;         // extended solver steps, -1 = none
    int32_t MSBESTSTEP;        // multistart step of the best solution, 0 = not known
    int32_t CONVEXFLAG;        // bit 0: the quadratic model was found convex
    int32_t NPOSDROWS;         // positive-definiteness rows of the model
    int32_t SPINFSCEN;         // infeasible scenario, 0 = non-anticipativity rows
    double SPEV;               // stochastic expected value (EV)
    double SPWS;               // wait-and-see objective (WS)
    double SPEVPI;             // |EV - WS|
    double SPEM;               // policy based on the mean outcome (EM)
    double SPEVMU;             // |EM - EV|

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

    // ---- solution availability, solver-model copy and ranging data ----
    // Filled by the solver driver and the model loader after a generation or
    // a solve; read by the solution, statistics and range reports.
    int32_t HASPRIMAL;         // logical: a primal solution of the current model is held
    int32_t HASDUAL;           // logical: a dual solution is held
    int32_t NKBEST;            // solutions held in the K-best store
    int32_t NQUADTERMS;        // quadratic entries of the model in the solver library
    int32_t SOLVTEXTH;         // handle: copy of the model text at the last solve
    int32_t SOLVTEXTLEN;       // its length (0 = none)
    // the read-back copy of the loaded model is the RB... group below
    // ranging data: all four present means ranges are available
    int32_t OBJRNGINCH;        // real: allowable increase per column
    int32_t OBJRNGDECH;        // real: allowable decrease per column
    int32_t RHSRNGINCH;        // real: allowable increase per read-back row
    int32_t RHSRNGDECH;        // real: allowable decrease per read-back row

    // ---- executor declarations and services ----
    // Declaration lists that symbolic runs fill and the generator hands to
    // the solver library (all 1-based work-array blocks; emptied with the
    // model tables).
    int32_t NSEMIC;            // semicontinuous entries
    int32_t MAXSEMIC;
    int32_t SEMICVARH;         // int: variable
    int32_t SEMICLBH;          // real: lower bound
    int32_t SEMICUBH;          // real: upper bound
    int32_t SOSTYPEH;          // int per SOS/CARD set: 1..3 SOS1..SOS3, 4 CARD
    int32_t SOSCARDH;          // int per SOS/CARD set: cardinality, -1 = not given
    int32_t NSOSMEMB;          // SOS/CARD members
    int32_t MAXSOSMEMB;
    int32_t SOSMVARH;          // int: variable
    int32_t SOSMSETH;          // int: set number
    int32_t ADLOH;             // int per ALLDIFF set: lowest value, INTBIG = not given
    int32_t ADHIH;             // int per ALLDIFF set: highest value, -INTBIG = not given
    int32_t NADMEMB;           // ALLDIFF members
    int32_t MAXADMEMB;
    int32_t ADMVARH;           // int: variable
    int32_t ADMFIXH;           // int: 1 when fixed at declaration
    int32_t ADMSETH;           // int: set number
    int32_t NPRIOR;            // branching priorities
    int32_t MAXPRIOR;
    int32_t PRIORVARH;         // int: variable
    int32_t PRIORVALH;         // int: priority 0..INTBIG
    int32_t NEGPRIOR;          // -1 once a negative priority was replaced by 0
    int32_t SAMPSIZEH;         // int per stage s (entry s + 1): sample size, -1 = none
    int32_t MODSTATW;          // model status word (12 after a set was emptied)
    double SCENPROB;           // probability of the scenario loaded last
    int32_t SPLOADSCEN;        // scenario (1-based) that @SPLOADSCENE loaded last; 0 once any other load followed
    int32_t NSCEN;             // scenarios of the solved stochastic program
    // what the scenarios of the last stochastic solve hold (SCENARIO_STATISTICS)
    int32_t SPSCENFLAGH;       // int per scenario: availability word of its read
    int32_t SPRVMEANH;         // real per random variable: probability-weighted mean
    int32_t SPRVSDH;           // real per random variable: standard deviation
    int32_t SPRVMINH;          // real per random variable: smallest outcome
    int32_t SPRVMAXH;          // real per random variable: largest outcome
    // Items that @WRITE and @WRITEFOR collect in the evaluator for the
    // data-output code: per item its kind (0 number, 1 text) and reference
    // (number position, or first pool character).
    int32_t WRTITEMCNT;
    int32_t WRTITEMCAP;
    int32_t WRTKINDH;          // int per item
    int32_t WRTREFH;           // int per item
    int32_t WRTNUMH;           // real: the numeric items
    int32_t WRTNUMCNT;
    int32_t WRTNUMCAP;
    int32_t WRTCHARH;          // characters: the text items, each with its terminator
    int32_t WRTCHARLEN;
    int32_t WRTCHARCAP;
    int32_t WRTPERREC;         // items written by the last @WRITE or @WRITEFOR

    // ---- @function library: the @USER answer asked without a user library ----
    int32_t USERANSWERSET;     // true (-1) once an answer was given; later calls return it
    double USERANSWER;
    // ---- row generator: generated model and its run state ----
    // Per-row variable lists of the generated rows: ROWVARBEGH (NUMCON + 1
    // starts into ROWVARH) and ROWNVARH (variable count of an equality, 0
    // otherwise) are per-row blocks sized with the others by SET_ROW_ARRAYS.
    int32_t ROWVARH;           // variables of all rows, row after row
    int32_t NROWVARS;          // entries used in ROWVARH
    int32_t MAXROWVARS;        // capacity of ROWVARH
    int32_t NEXPVARS;          // explicit columns after compaction
    int32_t NPARAMVARS;        // parameter columns placed behind them
    int32_t NNONUNIQUE;        // fixed rows whose root was not unique
    int32_t ROOTPAIRH;         // their (row, variable) pairs
    int32_t NOSUBINDH;         // one byte per variable: 1 = keep it a variable
    int32_t NNOSUBVARS;        // variables flagged in NOSUBINDH
    int32_t POSDINDH;          // one byte per variable: member of a @POSD matrix
    int32_t ALLDIFFINDH;       // one byte per variable: member of an ALLDIFF list
    int32_t SPCOUNT1;          // stochastic parameters among the explicit columns
    int32_t JSLIDE;            // distance of the vector slide while it runs
    int32_t CCPROWH;           // chance-constraint rows: the row ...
    int32_t CCPSETH;           // ... and its chance-constraint set
    int32_t NCCPROWS;
    int32_t MAXCCPROWS;
    // ---- stochastic declarations (filled while the model runs symbolically) ----
    // Distribution records (reals) with their starts, the live distributions'
    // records (ints) with theirs; names are in the DISTNAMEH and LDNAMEH tables.
    int32_t DISTSTARTH;        // int per distribution: first word of its record
    int32_t DISTDATAH;         // real: the records
    int32_t NDISTDATA;
    int32_t MAXDISTDATA;
    int32_t LIVESTARTH;        // int per live distribution: first word of its record
    int32_t LIVEDATAH;         // int: the records
    int32_t NLIVEDATA;
    int32_t MAXLIVEDATA;
    int32_t CORRH;             // real: (variable, variable, coefficient) triples
    int32_t NCORREL;           // words in use
    int32_t MAXCORREL;
    int32_t CORRTYPE;          // 0 Pearson, 1 Kendall, 2 Spearman
    int32_t CORRKNOWN;         // 1 once a correlation fixed the kind
    int32_t SAMPDECL;          // -1 once a sample size was declared
    int32_t CCPRELH;           // int per chance set: 76 (<=) or 71 (>=)
    int32_t CCPPROBH;          // real per chance set: probability
    int32_t CCPOBJH;           // real per chance set: weight (objective flag)
    int32_t CCPENDH;           // int per chance set: last position of its rows
    int32_t CCPROWIDXH;        // int per chance row: 0-based solver row
    // size of the deterministic equivalent the library built (-1: unknown)
    int32_t DECONS;
    int32_t DEVARS;
    int32_t DEINTVARS;
    int32_t DENLVARS;
    int32_t DENLCONS;
    int32_t DENONZ;
    int32_t DENLNONZ;
    // ---- scalarizer and model loader ----
    int32_t NINTTYPED;         // columns typed I or B
    int32_t NPOSDSYMROWS;      // symmetry rows added for dense @POSD matrices
    int32_t NPOSDDIM;          // sum of the orders of the @POSD matrices
    intptr_t CVXROWS;          // heap: rows marked convex or concave
    intptr_t CVXKINDS;         // heap: 1 convex, 2 concave
    int32_t NCVXROWS;
    int32_t MAXCVXROWS;
    int32_t SMQCNONZ;          // quadratic terms of the loaded model
    int32_t SMNLNONZ;          // nonlinear nonzeros of the loaded model
    int32_t SOLNLROWS;         // copy of SMNLROWS for the solver driver
    int32_t ROWRANDH;          // per row: 1 when it refers to a random variable
    // the read-back copy of the loaded model (column-wise entries; row 1 is
    // the objective); the statistics and range reports read it
    int32_t RBVALH;            // real: coefficient of each entry
    int32_t RBROWH;            // int: row of each entry, negated when nonlinear
    int32_t RBBEGH;            // int: column starts, SMCOLS + 1 entries
    int32_t RBRHSH;            // real: objective constant, then right-hand sides
    int32_t RBTYPH;            // int: objective sense, then +1 <=, 0 =, -1 >=
    int32_t RBLBH;
    int32_t RBUBH;
    int32_t RBNLROWH;          // int: positive for a nonlinear row
    int32_t RBSPAREH;
    int32_t RBNLCOLH;          // int: 1 for a nonlinear column
    int32_t RBOBJH;            // real: objective coefficient per column
    // load arrays of the SOS and cardinality sets the declarations collected
    int32_t SOSTYPCH;
    int32_t SOSBEGH;
    int32_t SOSCOLH;
    // load arrays of the all-different sets the declarations collected
    int32_t ALLDCNTH;
    int32_t ALLDBEGH;
    int32_t ALLDCOLH;

    // ---- solver driver: the solve command ----
    // SOLVEPASS counts the submodel solves of the current generation and
    // ONCECOUNT is the once-per-run count of the limit messages.
    int32_t MAINILISTH;        // instruction list of the main model
    int32_t MPIGENFLAG;        // 1 while generating for an MPI export
    int32_t SUBSTMTEND;        // after a submodel generation: end of its statements,
    int32_t SUBNSETS;          // the set count,
    int32_t SUBNOUTOPS;        // and the output-operation count
    int32_t SUBGENFAILED;      // 1 when the generation of the latest @SOLVE failed

    // ---- solver driver: callbacks, interrupts, solve by class, CALC solves ----
    int32_t PROGRESSBOX;       // -1 while a callback shows a wait-and-see or benchmark box
    int32_t POSDFLAG;          // -1 when the library classed the model as POSD (types 20, 22)
    int32_t BNPNBLK;           // the engine's own block count for branch-and-price
    int32_t TIMLIMSAV;         // TIMLIM while a CALC solve runs with its own deadline
    uintptr_t CBOWNER;         // thread that may call the front end from callbacks (0: any)
    intptr_t MEMBINDEX;        // the member index of the generation running (0: none)

    // settings that shaped the last generation (the regeneration test);
    // GENPARSAVED is 1 once SAVE_PARAMS has taken them
    int32_t GENPARSAVED;
    int32_t GENPARINT[20];
    double GENPARREAL[20];
};

// Process-wide tables written by INIT (one copy per loaded engine).
extern char CNFNAME[12];
extern char TXTSENTINEL;
extern char TABCHAR;
extern int32_t DISTRIBUTION_TYPE_CODES[28];
extern char PROGDIR[4096];
extern char CONOPTPATH[4096];

// Size of the record in bytes, for callers that allocate it (a plain-name
// export).
extern "C" int32_t SIZEOFPRXTYPE();
// Fills a fresh record's defaults.
void INIT(PRXTYPE& state);
// Sets the working field of FILFMT to 1 (the desktop program calls it after INIT).
void WNDPARAM(PRXTYPE& state);
