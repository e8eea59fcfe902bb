// The engine state record's defaults (INIT) and its small exports.
#include <sys/mman.h>

#include <cmath>
#include <cstring>

#include "engine/kernel/clock.h"
#include "engine/kernel/engine_hooks.h"
#include "engine/kernel/interrupt_status.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_cipher.h"
#include "engine/kernel/parameters.h"
#include "engine/kernel/prxtype.h"
#include "engine/kernel/solve_codes.h"
#include "engine/kernel/state_record.h"
#include "engine/kernel/taken_files.h"
#include "engine/kernel/text_utils.h"

char CNFNAME[12];
char TXTSENTINEL = '\0';
char TABCHAR = '\t';
int32_t DISTRIBUTION_TYPE_CODES[28];
char PROGDIR[4096];
char CONOPTPATH[4096];

int32_t SIZEOFPRXTYPE() { return static_cast<int32_t>(sizeof(PRXTYPE)); }

// An anonymous mapping starts out zero-filled, so fields that INIT does not set begin at zero. No
// constructor runs. The record must be given back through DELETE_STATE, not free or delete.
PRXTYPE* NEW_STATE() {
    void* p = mmap(nullptr, sizeof(PRXTYPE), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<PRXTYPE*>(p);
}

void DELETE_STATE(PRXTYPE* state) {
    if (state != nullptr) munmap(state, sizeof(PRXTYPE));
}

void WNDPARAM(PRXTYPE& st) { st.FILFMT = 1; }

namespace {

// Copies two characters and no terminator, as the field has no room for one; readers must use the
// fixed length.
void set_prompt(char (&field)[2], const char* text) { std::memcpy(field, text, 2); }

// Solver-library distribution codes, in the order of the distribution name table.
constexpr int32_t kDistributionCodes[27] = {
    -1,  811, 816, 815, 701, 706, 803, 804, 805, 705, 708, 814, 704, 707,
    801, 802, 806, 807, 808, 809, 810, 812, 813, 817, 818, 819, 820,
};

// A result of 0 from PROGRAM_DIRECTORY is taken as no directory: what it may have written is
// blanked again and the length is set to 0.
void set_program_paths() {
    std::memset(PROGDIR, ' ', sizeof PROGDIR);
    int32_t n = 0;
    if (PROGRAM_DIRECTORY(PROGDIR, n) == 0) {
        std::memset(PROGDIR, ' ', sizeof PROGDIR);
        n = 0;
    }
    // The solver library looks for the second NLP engine beside the program.
    std::memcpy(CONOPTPATH, PROGDIR, n);
    // A slash is added unless the directory ends in one: "/opt/prog" becomes
    // "/opt/prog/libconopt4.so". The length is tested first, so that nothing before the array is
    // read when it is 0.
    int32_t len = n;
    if (len == 0 || CONOPTPATH[len - 1] != '/') CONOPTPATH[len++] = '/';
    // strcpy also ends the path, which the copy of n characters above did not do.
    std::strcpy(CONOPTPATH + len, "libconopt4.so");
}

}  // namespace

// Several defaults are copied or computed from others set earlier here, so the order of the
// assignments matters.
void INIT(PRXTYPE& st) {
    DEBUGMEMF();
    FORGET_TAKEN_FILE(st);
    st.IFACECODE = 13;
    st.KSENV = 0;
    st.KSMODEL = 0;
    st.MAXBLKS = MAXBLKS_LIMIT;
    st.TXTWIDTH = 800;
    st.TAKEMAX = TAKE_STACK_SIZE;
    st.DIVMAX = DIVERT_STACK_SIZE;
    st.SRCBUFSIZE = SRCBUF_LEN;
    st.ODBCTEXTMAX = 127;
    DEFPARAM(st);
    // The built-in key of hidden model text is a setting of the process.
    LOAD_CIPHER_BUILTIN_KEY();
    CLOCK_RESET(st);
    engine_hooks().set_date_base(st.BASEYR);
    CLOCK_SECONDS(st.STARTSECS);
    TODAY(st.STARTDAY);
    st.NAMEWRDS = 8;
    st.TRACELV = 0;
    st.SCRUNIT = 0;
    st.INLEN = 0;
    st.INPIECE = 0;
    st.INPIECELEN = 0;
    st.AUXUNIT = 0;
    st.INSTREAM = 0;
    st.BATCH = 0;
    st.ECHOSECRET = 0;
    st.TYPEDINPUT = 1;  // a front end's command window; the callable library says per run
    st.WRITEFAILING = 0;
    st.ERRCODE = 0;
    st.ONCECOUNT = 0;
    set_prompt(st.ARGPROMPT, "? ");
    set_prompt(st.CMDPROMPT, ": ");
    // Copies the command prompt, so it must follow the line that sets it.
    std::memcpy(st.CURPROMPT, st.CMDPROMPT, 2);
    st.CMTCHAR = '!';
    st.LNUMCHAR = ']';
    st.STARCHAR = '*';
    std::memcpy(CNFNAME, "PRAXO.CNF", 9);
    // The nine characters of the name are copied without their terminator, which is set here.
    CNFNAME[9] = '\0';
    TABCHAR = '\t';
    TXTSENTINEL = '\0';
    st.CRCHAR = '\r';
    st.LFCHAR = '\n';
    // Takes its value from TXTSENTINEL, which must be set before.
    st.NULCHAR = TXTSENTINEL;
    st.TILDECHAR = '~';
    st.PINF = ENGINE_INFINITY;
    // The natural logarithm of the engine's infinity: the exponent at which exp reaches that
    // value.
    st.BIGM = std::log(ENGINE_INFINITY);
    st.NWREAL = 2;
    st.MODLINES = 0;
    st.NAMESTART = 11;
    st.SOLUTION_STATUS = STATUS_UNKNOWN;
    st.NSETS = st.NSCLVARS = st.NVARS = st.NUMCON = 0;
    st.TAKEDEPTH = st.DIVDEPTH = 0;
    st.MODHIDDEN = 0;
    st.SMROWS = st.SMCOLS = st.SMINTVARS = 0;
    st.USERFUNC = 0;
    st.USERANSWERSET = 0;
    st.USERANSWER = 0.0;
    // Needs ODBCTEXTMAX from above. The sentinel put in the first character afterwards makes the
    // blank-filled texts read as empty.
    BLANK_FILL(st.ODBCPWD, st.ODBCPWDLEN, st.ODBCTEXTMAX);
    BLANK_FILL(st.ODBCUSER, st.ODBCUSERLEN, st.ODBCTEXTMAX);
    st.ODBCPWD[0] = TXTSENTINEL;
    st.ODBCUSER[0] = TXTSENTINEL;
    st.AUXUNIT = st.SCRUNIT = st.OUTUNIT = 0;
    std::memcpy(st.CURPROMPT, st.CMDPROMPT, 2);
    st.GENFLAG = 0;
    // The input and output streams start as copies of the two units, which were set to 0 just
    // before.
    st.INSTREAM = st.AUXUNIT;
    st.OUTUNIT = st.SCRUNIT;
    st.XLLINKW = 0;
    st.APILINK = 0;
    engine_hooks().reset_solver_fields(st);
    st.IOBUFLEN = 4096;
    // Minus infinity, so that a finite objective value compares greater; PINF must be set already.
    st.KSOBJ = -st.PINF;
    st.MODCLASS = 0;
    st.ALLOCMODE = -1;  // every bit on: bit 0 selects process-heap arrays
    st.PARAMFORCE = 0;
    st.GENPARSAVED = 0;  // no generation settings kept yet
    st.INTERRUPT_STATUS = INTERRUPT_NONE;
    st.INTERRUPT = 0;
    st.PROGRESSBOX = st.POSDFLAG = st.BNPNBLK = st.TIMLIMSAV = st.MAINILISTH = 0;
    st.CBOWNER = 0;
    st.MEMBINDEX = 0;
    st.STABLEFLAG = LTRUE;
    st.SOLVEDEPTH = 0;
    st.LASTERR = 0;
    st.SYNTAXMODE = 0;
    st.SYNTAXSEEN = 0;
    st.NSTAGES = -1;
    st.ROWBLOCKFLAG = 0;
    std::memset(st.SOLVER_STATUS_INTS, 0, sizeof st.SOLVER_STATUS_INTS);
    std::memset(st.SOLVER_STATUS_REALS, 0, sizeof st.SOLVER_STATUS_REALS);
    LOAD_USER_DLL(st.USERLIB, st.USERFUNC);
    INIT_INCLUDE_TABLE(st);
    st.NOOUTPUT = 0;
    // Entry 0 is filled apart and the 27 codes go to entries 1 to 27, so the array is indexed by
    // the 1-based position in the distribution name table.
    DISTRIBUTION_TYPE_CODES[0] = 0;
    std::memcpy(DISTRIBUTION_TYPE_CODES + 1, kDistributionCodes, sizeof kDistributionCodes);
    st.LOGSTREAM = 0;
    std::memset(st.LOGFILE, ' ', sizeof st.LOGFILE);
    // The sentinel in the first character makes the blank-filled name an empty text.
    st.LOGFILE[0] = TXTSENTINEL;
    st.LOGOPEN = st.LOGCON = st.LOGKEEP = 0;
    st.LOGLEVEL = 0;
    st.DISTFLAG = 0;
    std::memset(st.XSOLVRTXT, ' ', sizeof st.XSOLVRTXT);
    st.XSOLVRTXT[0] = '\0';
    set_program_paths();
    st.RLINK = 0;
    st.RLINKLIB = 0;
    st.RLINKREAL = 0.0;
}
