// CPRAXOTolerances: the front end's copy of the engine's whole parameter
// table. The front end reads and changes parameters only through such
// snapshots: take one, edit it, send it back whole.
#pragma once

#include <cstdint>

struct PRXTYPE;

class CPRAXOTolerances {
public:
    static constexpr int SLOTS = 140;
    static constexpr int SLOT_MXMEMB = 11;  // memory limit in megabytes

    // Filled at once when the engine state record exists.
    explicit CPRAXOTolerances(PRXTYPE* state = nullptr);
    void LoadFromEngine(PRXTYPE& state);
    void SaveToEngine(PRXTYPE& state) const;
    void SetDefaults();
    bool Filled() const { return filled; }

    int32_t count = 0;
    double currentReal[SLOTS] = {};
    double defaultReal[SLOTS] = {};
    double minReal[SLOTS] = {};
    double maxReal[SLOTS] = {};
    int32_t currentInt[SLOTS] = {};
    int32_t defaultInt[SLOTS] = {};
    int32_t minInt[SLOTS] = {};
    int32_t maxInt[SLOTS] = {};
    int32_t kind[SLOTS] = {};

private:
    bool filled = false;
};
