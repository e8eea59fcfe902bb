// The debug copy of a model (KSwriteKORVAFile): everything the model store
// holds, as text (KTX_FORMAT.md), for reading by people and tools.
#include <cstdio>
#include <sstream>
#include <string>

#include "korva_instruction.h"
#include "korva_lp_support.h"
#include "korva_model_store.h"
#include "platform/files/replacing_files.h"

namespace korva {
namespace {

// Renders a loaded model as line-oriented text, where each record starts with a keyword and empty
// names become a dash so that their field is not blank. The exported function checks its arguments
// and that the store holds a model, then has write_ktx build the whole text in memory. Only after
// that succeeds is the file written, in a single call, so an error while rendering returns before
// the file is touched.
std::string name_or_dash(const std::string& name) { return name.empty() ? "-" : name; }

// Here s must be the store of m: the model itself is used only for its parameters, near the end.
void write_ktx(const Model& m, const ModelStore& s, std::ostream& out) {
    // Reals go through this helper because a stream's default formatting keeps just six
    // significant digits.
    auto real = [](double v) { return exact_real_text(v); };
    out << "KORVA-KTX 1\n";
    out << "TITLE " << name_or_dash(s.title) << "\n";
    out << "OBJNAME " << name_or_dash(s.objective_name) << "\n";
    out << "DIMENSIONS " << s.rows() << ' ' << s.columns() << ' ' << s.nonzeros() << "\n";
    out << "SENSE " << s.sense << "\n";
    out << "CONSTANT " << real(s.objective_constant) << "\n";
    for (int j = 0; j < s.columns(); ++j)
        out << "COLUMN " << j << ' ' << s.column_types[j] << ' ' << real(s.column_lower[j]) << ' '
            << real(s.column_upper[j]) << ' ' << real(s.objective[j]) << ' ' << name_or_default(s.column_names, j, 'C')
            << "\n";
    for (int i = 0; i < s.rows(); ++i)
        out << "ROW " << i << ' ' << s.row_types[i] << ' ' << real(s.row_lower[i]) << ' ' << real(s.row_upper[i]) << ' '
            << name_or_default(s.row_names, i, 'R') << "\n";
    // Column j owns positions column_starts[j] up to, but not including, column_starts[j + 1], so
    // the array needs one element more than there are columns. Starts of 0, 2, 2, 3 give column 0
    // two entries, column 1 none and column 2 one.
    for (int j = 0; j < s.columns(); ++j)
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k)
            out << "ENTRY " << s.row_indices[k] << ' ' << j << ' ' << real(s.coefficients[k]) << "\n";
    // A null pointer means there is no instruction code, and the whole section is left out.
    if (const InstructionModel* im = s.instructions.get()) {
        out << "CODE " << im->code.size() << ' ' << im->constants.size() << "\n";
        for (size_t k = 0; k < im->constants.size(); ++k) out << "CONSTANTVALUE " << k << ' ' << real(im->constants[k]) << "\n";
        // senses is indexed alongside objective_starts and objective_lengths, so it must be at
        // least as long as objective_starts.
        for (size_t k = 0; k < im->objective_starts.size(); ++k)
            out << "OBJECTIVECODE " << im->senses[k] << ' ' << im->objective_starts[k] << ' ' << im->objective_lengths[k]
                << "\n";
        for (size_t i = 0; i < im->row_starts.size(); ++i)
            out << "ROWCODE " << i << ' ' << im->row_types[i] << ' ' << im->row_starts[i] << ' ' << im->row_lengths[i]
                << "\n";
        // Sixteen words go on a line and the last line takes the rest: 35 words print as 16, 16
        // and 3.
        for (size_t k = 0; k < im->code.size(); k += 16) {
            out << "WORDS";
            for (size_t q = k; q < im->code.size() && q < k + 16; ++q) out << ' ' << im->code[q];
            out << "\n";
        }
    }
    for (const auto& t : s.quadratic_terms)
        out << "QUADRATIC " << t.row << ' ' << t.first << ' ' << t.second << ' ' << real(t.value) << "\n";
    for (const auto& c : s.cones) {
        // The column count comes first so that a reader knows where the indices stop and the name
        // begins.
        out << "CONE " << c.type << ' ' << c.columns.size();
        for (int j : c.columns) out << ' ' << j;
        out << ' ' << name_or_dash(c.name) << "\n";
    }
    for (const auto& sc : s.semicontinuous)
        out << "SEMICONT " << sc.column << ' ' << real(sc.lower) << ' ' << real(sc.upper) << "\n";
    for (const auto& set : s.ordered_sets) {
        out << "SET " << set.type << ' ' << set.cardinality << ' ' << set.columns.size();
        for (int j : set.columns) out << ' ' << j;
        out << "\n";
    }
    for (const auto& set : s.all_different) {
        out << "ALLDIFF " << set.lower << ' ' << set.upper << ' ' << set.columns.size();
        for (int j : set.columns) out << ' ' << j;
        out << "\n";
    }
    // Zero priorities are skipped, so a column without a line here has priority 0 or lies beyond
    // the end of the array.
    for (size_t j = 0; j < s.priorities.size(); ++j)
        if (s.priorities[j] != 0) out << "PRIORITY " << j << ' ' << s.priorities[j] << "\n";
    for (size_t j = 0; j < s.start_point.size(); ++j) out << "START " << j << ' ' << real(s.start_point[j]) << "\n";
    for (const auto& [row, property] : s.constraint_properties) out << "PROPERTY " << row << ' ' << property << "\n";
    if (!s.block_structure.empty()) {
        out << "BLOCKS " << s.block_structure.blocks << ' ' << s.block_structure.type << "\n";
        for (size_t i = 0; i < s.block_structure.row_blocks.size(); ++i)
            out << "ROWBLOCK " << i << ' ' << s.block_structure.row_blocks[i] << "\n";
        for (size_t j = 0; j < s.block_structure.column_blocks.size(); ++j)
            out << "COLUMNBLOCK " << j << ' ' << s.block_structure.column_blocks[j] << "\n";
    }
    for (const auto& [id, value] : m.parameters.snapshot()) out << "PARAMETER " << id << ' ' << real(value) << "\n";
    // Written last, so its absence shows that a copy was cut short.
    out << "END\n";
}

}  // namespace
}  // namespace korva

using namespace korva;

extern "C" int KSwriteKORVAFile(pKSmodel model, const char* file_name) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    if (file_name == nullptr) return KSERR_INVALID_ARGUMENT;
    const ModelStore& s = store_of(*m);
    if (!s.loaded) return KSERR_NO_DATA;
    // Declared outside the lambda because the text is still needed after the guarded call returns.
    std::ostringstream out;
    const int rc = guarded([&] {
        write_ktx(*m, s, out);
        return KSERR_NONE;
    }, KSERR_OUT_OF_MEMORY);
    if (rc != KSERR_NONE) return rc;
    const std::string text = out.str();
    // Any failure reported by the write comes back as this one error code.
    return write_whole_file(file_name, text.data(), text.size()) ? KSERR_NONE : KSERR_CANNOT_OPEN_FILE;
}
