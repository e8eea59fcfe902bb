/*
 * Holds the fixed-width names of the distribution kinds and finds them by direct indexing, so a
 * lookup needs no search and hands out a pointer into static storage that callers must not free.
 */
#include "engine/generator/distribution_names.h"

// The position of a row is its distribution code: code 2 gives NORMAL and SPDISTNORM. Inserting a
// row in the middle would renumber every kind after it.
const DistributionName DISTRIBUTION_NAME_TABLE[28] = {
    {"        ", "                "},
    {"TABULAR ", "SPTABLESHAPE    "},
    {"NORMAL  ", "SPDISTNORM      "},
    {"UNIFORM ", "SPDISTUNIF      "},
    {"TRIANG  ", "SPDISTTRIA      "},
    {"BINOMIAL", "SPDISTBINO      "},
    {"POISSON ", "SPDISTPOIS      "},
    {"CHI-SQ  ", "SPDISTCHIS      "},
    {"EXPO    ", "SPDISTEXPO      "},
    {"F-DIST  ", "SPDISTFDST      "},
    {"GEOM    ", "SPDISTGEOM      "},
    {"HYPGEOM ", "SPDISTHYPG      "},
    {"STU-T   ", "SPDISTSTUT      "},
    {"NEGBINOM", "SPDISTNEGB      "},
    {"LOGARITH", "SPDISTLOGR      "},
    {"BETA    ", "SPDISTBETA      "},
    {"CAUCHY  ", "SPDISTCACY      "},
    {"GAMMA   ", "SPDISTGAMM      "},
    {"GUMBEL  ", "SPDISTGMBL      "},
    {"LAPLACE ", "SPDISTLAPL      "},
    {"LOGNORM ", "SPDISTLOGN      "},
    {"LOGISTIC", "SPDISTLGST      "},
    {"PARETO  ", "SPDISTPRTO      "},
    {"STBL PAR", "SPDISTSTPA      "},
    {"WEIBULL ", "SPDISTWEIB      "},
    {"WILCOX  ", "SPDISTWLCX      "},
    {"BETA-BIN", "SPDISTBTBN      "},
    {"SYM STBL", "SPDISTSMST      "},
};

// The upper bound must follow the table size.
const DistributionName* DISTRIBUTION_NAME(int32_t code) {
    return code >= 1 && code <= 27 ? &DISTRIBUTION_NAME_TABLE[code] : nullptr;
}
