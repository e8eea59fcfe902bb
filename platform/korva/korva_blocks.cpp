// Block structure of a loaded model: loading and reading a decomposition of
// the rows and columns into independent blocks and one linking block (block
// 0), finding one (KSdisplayBlockStructure, by the method of parameter 8016),
// and the lower-triangular-first order of KSfindLtf.
#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "korva_blocks.h"
#include "korva_bnp.h"
#include "korva_instruction.h"
#include "korva_lp_support.h"
#include "korva_nlp_support.h"
#include "korva_internal.h"
#include "korva_model_store.h"

namespace korva {
namespace {

constexpr int kParamBlockMethod = 8016;
constexpr int kParamDecomposition = 1027;  // 2: independent blocks are found before a solve

// The rows of each column, from the column-ordered matrix.
std::vector<int> column_rows(const ModelStore& s, int column) {
    std::vector<int> rows;
    for (int k = s.column_starts[column]; k < s.column_starts[column + 1]; ++k) rows.push_back(s.row_indices[k]);
    return rows;
}

// A column belongs to the one block its rows outside block 0 share; a
// column with rows in two blocks, or only in linking rows, links (block 0).
std::vector<int> columns_follow_rows(const ModelStore& s, const std::vector<int>& row_blocks) {
    std::vector<int> column_blocks(s.columns(), 0);
    for (int j = 0; j < s.columns(); ++j) {
        int block = -1;
        for (int r : column_rows(s, j)) {
            const int b = row_blocks[r];
            if (b == 0) continue;
            if (block == -1) {
                block = b;
            } else if (block != b) {
                block = 0;
                break;
            }
        }
        column_blocks[j] = std::max(block, 0);
    }
    return column_blocks;
}

// The rows that share columns (through rows not marked as links) grouped:
// component number 1, 2, ... per row, 0 for link rows and rows without
// entries. Returns the number of components.
int row_components(const ModelStore& s, const std::vector<char>& link, std::vector<int>& component) {
    const int m = s.rows(), n = s.columns();
    std::vector<int> parent(m);
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int r) {
        while (parent[r] != r) r = parent[r] = parent[parent[r]];
        return r;
    };
    std::vector<char> has_entry(m, 0);
    for (int j = 0; j < n; ++j) {
        int first = -1;
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k) {
            const int r = s.row_indices[k];
            if (link[r]) continue;
            has_entry[r] = 1;
            if (first == -1) {
                first = r;
            } else {
                parent[find(r)] = find(first);
            }
        }
    }
    component.assign(m, 0);
    std::map<int, int> number;
    for (int r = 0; r < m; ++r) {
        if (link[r] || !has_entry[r]) continue;
        const int root = find(r);
        auto it = number.find(root);
        if (it == number.end()) it = number.emplace(root, static_cast<int>(number.size()) + 1).first;
        component[r] = it->second;
    }
    return static_cast<int>(number.size());
}

// At most `wanted` blocks (wanted <= 0: no limit): the largest components
// keep blocks of their own, each further one joins the smallest block so far.
int merge_components(std::vector<int>& component, int found, int wanted) {
    if (wanted <= 0 || found <= wanted) return found;
    std::vector<int> size(found + 1, 0);
    for (int c : component) ++size[c];
    std::vector<int> order(found);
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return size[a] > size[b]; });
    std::vector<int> target(found + 1, 0), load(wanted + 1, 0);
    for (int k = 0; k < found; ++k) {
        const int c = order[k];
        int block = k + 1;
        if (k >= wanted) block = static_cast<int>(std::min_element(load.begin() + 1, load.end()) - load.begin());
        target[c] = block;
        load[block] += size[c];
    }
    for (int& c : component) c = target[c];
    return wanted;
}

// Method 1: independent blocks, no linking rows.
int find_independent(const ModelStore& s, int wanted, std::vector<int>& row_blocks) {
    std::vector<char> link(s.rows(), 0);
    const int found = row_components(s, link, row_blocks);
    return merge_components(row_blocks, found, wanted);
}

// Method 2: the densest rows become linking rows, one at a time, until the
// rest falls apart into the wanted number of blocks (at least two); at most a
// quarter of the rows (and one row at least) may link.
int find_with_links(const ModelStore& s, int wanted, std::vector<int>& row_blocks) {
    const int m = s.rows();
    std::vector<int> entries(m, 0);
    for (int r : s.row_indices) ++entries[r];
    std::vector<int> order(m);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return entries[a] > entries[b]; });
    std::vector<char> link(m, 0);
    const int goal = std::max(wanted, 2);
    int found = row_components(s, link, row_blocks);
    for (int k = 0; found < goal && k < std::max(1, m / 4) && k < m; ++k) {
        link[order[k]] = 1;
        found = row_components(s, link, row_blocks);
    }
    if (found < 2) return found;
    return merge_components(row_blocks, found, wanted);
}

// Method 4: from the row names. A row named NAME_INDEX belongs to the block
// of its last index (the text after the last underscore), counted in order of
// first appearance; a row without an underscore links. Unnamed rows link.
int find_from_names(const ModelStore& s, std::vector<int>& row_blocks) {
    row_blocks.assign(s.rows(), 0);
    std::map<std::string, int> number;
    for (int r = 0; r < s.rows() && r < static_cast<int>(s.row_names.size()); ++r) {
        const std::string& name = s.row_names[r];
        const size_t cut = name.rfind('_');
        if (cut == std::string::npos || cut + 1 >= name.size()) continue;
        const std::string index = name.substr(cut + 1);
        auto it = number.find(index);
        if (it == number.end()) it = number.emplace(index, static_cast<int>(number.size()) + 1).first;
        row_blocks[r] = it->second;
    }
    return static_cast<int>(number.size());
}

// Rows and columns of each block together, block 1 first and the linking
// block last; within a block in model order.
void block_order(const std::vector<int>& blocks, int count, int* order, int* inverse) {
    std::vector<int> sequence;
    sequence.reserve(blocks.size());
    for (int b = 1; b <= count; ++b)
        for (size_t i = 0; i < blocks.size(); ++i)
            if (blocks[i] == b) sequence.push_back(static_cast<int>(i));
    for (size_t i = 0; i < blocks.size(); ++i)
        if (blocks[i] <= 0 || blocks[i] > count) sequence.push_back(static_cast<int>(i));
    for (size_t p = 0; p < sequence.size(); ++p) {
        if (order != nullptr) order[p] = sequence[p];
        if (inverse != nullptr) inverse[sequence[p]] = static_cast<int>(p);
    }
}

}  // namespace

int store_block_structure(ModelStore& s, int blocks, const int* row_blocks, const int* column_blocks, int type) {
    if (blocks < 1 || row_blocks == nullptr) return KSERR_INVALID_ARGUMENT;
    std::vector<int> rows(row_blocks, row_blocks + s.rows());
    for (int b : rows)
        if (b < 0 || b >= blocks) return KSERR_INDEX_OUT_OF_RANGE;
    std::vector<int> columns;
    bool any_column_block = false;
    if (column_blocks != nullptr) {
        columns.assign(column_blocks, column_blocks + s.columns());
        for (int b : columns) {
            if (b < 0 || b >= blocks) return KSERR_INDEX_OUT_OF_RANGE;
            any_column_block = any_column_block || b != 0;
        }
    }
    // No column array, or one that leaves every column linking while rows
    // have blocks: the columns follow their rows.
    if (!any_column_block) columns = columns_follow_rows(s, rows);
    s.block_structure.blocks = blocks;
    s.block_structure.type = type;
    s.block_structure.row_blocks = std::move(rows);
    s.block_structure.column_blocks = std::move(columns);
    return KSERR_NONE;
}

// Finds a block structure by the method of parameter 8016 (5 the loaded one,
// 4 from the row names, 2 with dense linking rows, 1 and any other value
// independent blocks) with at most `wanted` blocks (0 or less: as many as
// there are) and keeps it in the model. Returns the number of blocks found
// (not counting the linking block): 0, and no structure kept, when fewer
// than two are found; -1 when none was loaded (method 5).
int find_block_structure(Model& model, ModelStore& s, int wanted) {
    const int method = model.int_parameter(kParamBlockMethod);
    if (method == 5) {
        if (s.block_structure.empty()) return -1;
        return s.block_structure.blocks - 1;
    }
    std::vector<int> rows;
    int found = 0;
    if (method == 4) {
        found = find_from_names(s, rows);
        found = merge_components(rows, found, wanted);
    } else if (method == 2) {
        found = find_with_links(s, wanted, rows);
    } else {
        found = find_independent(s, wanted, rows);
    }
    if (found < 2) {
        // One block or none is no decomposition.
        s.block_structure = ModelStore::BlockStructure{};
        return 0;
    }
    s.block_structure.blocks = found + 1;
    s.block_structure.type = 0;
    s.block_structure.column_blocks = columns_follow_rows(s, rows);
    s.block_structure.row_blocks = std::move(rows);
    return found;
}

bool note_independent_blocks(Model& model, ModelStore& s) {
    if (model.int_parameter(kParamDecomposition) != 2 || s.rows() == 0) return false;
    std::vector<int> rows;
    const int found = find_independent(s, 0, rows);
    if (found < 2) return false;
    s.block_structure.blocks = found + 1;
    s.block_structure.type = 0;
    s.block_structure.column_blocks = columns_follow_rows(s, rows);
    s.block_structure.row_blocks = std::move(rows);
    return true;
}

}  // namespace korva

using namespace korva;

// Branch-and-price entry: blocks -1 infers the blocks (parameter 8016 names
// the method; 4, from the row names, when the caller set nothing), a count
// asks for at most that many (the loaded structure under method 5). The
// structure found is kept (KSgetBlockStructure; none when fewer than two
// blocks are found). Blocks with no linking row or column are solved apart
// on threads; with linking rows the model is solved whole by the MIP solver
// (so the answer and its bound are those of an ordinary integer solve), its
// bound tightened by the column-generation bound.
extern "C" int KSsolveMipBnp(pKSmodel model, int blocks, char* reserved, int* status) {
    (void)reserved;
    Model* m = find_model(model);
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) {
        if (m != nullptr && status != nullptr) *status = KS_STATUS_UNLOADED;
        return rc;
    }
    if (blocks < -1) return KSERR_INVALID_ARGUMENT;
    const bool keep_loaded = m->int_parameter(kParamBlockMethod) == 5 && !s->block_structure.empty();
    if (!keep_loaded) {
        int method = m->int_parameter(kParamBlockMethod);
        if (blocks == -1 && method == 0) m->parameters.set_int(kParamBlockMethod, 4);
        find_block_structure(*m, *s, blocks > 0 ? blocks : 0);
        if (blocks == -1 && method == 0) m->parameters.set_int(kParamBlockMethod, 0);
    }
    const ModelStore::BlockStructure kept = s->block_structure;
    // Blocks that no row or column ties together are solved apart, each as
    // an integer program of its own.
    const bool plain_linear = !is_nonlinear_model(*s) &&
                              (s->instructions == nullptr || s->instructions->random_parameters == 0);
    if (!kept.empty() && plain_linear) {
        bool apart = false;
        rc = guarded([&] {
            int code = KSERR_NONE;
            store_of(*m).excluded_assignments.clear();
            apart = solve_blocks_apart(*m, model, *s, true, 0, status, code);
            return code;
        });
        if (apart || rc != KSERR_NONE) {
            s->block_structure = kept;
            return rc;
        }
    }
    double generated = 0.0;
    const bool have_bound = column_generation_bound(*s, generated);
    rc = KSsolveMIP(model, status);
    s->block_structure = kept;
    // The column-generation bound tightens CBC's own where CBC stopped short
    // of proving its answer; one that contradicts the answer is not used.
    Solution& sol = s->solution;
    if (rc == KSERR_NONE && have_bound && sol.has_mip && sol.has_incumbent) {
        const double tolerance = 1e-6 * (1.0 + std::fabs(sol.mip_objective));
        if (s->sense * (generated - sol.mip_bound) > 0.0 && s->sense * (generated - sol.mip_objective) <= tolerance)
            sol.mip_bound = s->sense * (generated - sol.mip_objective) > 0.0 ? sol.mip_objective : generated;
    }
    return rc;
}

extern "C" int KSloadBlockStructure(pKSmodel model, int blocks, int* row_blocks, int* column_blocks, int structure_type) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    return store_block_structure(*s, blocks, row_blocks, column_blocks, structure_type);
}

// blocks receives the count of blocks with the linking block (the highest
// block number + 1); 2009 when the model has no block structure.
extern "C" int KSgetBlockStructure(pKSmodel model, int* blocks, int* row_blocks, int* column_blocks, int* structure_type) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    const auto& b = s->block_structure;
    if (b.empty()) return KSERR_NO_DATA;
    if (blocks != nullptr) *blocks = b.blocks;
    if (row_blocks != nullptr) std::copy(b.row_blocks.begin(), b.row_blocks.end(), row_blocks);
    if (column_blocks != nullptr) std::copy(b.column_blocks.begin(), b.column_blocks.end(), column_blocks);
    if (structure_type != nullptr) *structure_type = b.type;
    return KSERR_NONE;
}

// *blocks in: the wanted number of blocks (0 or less: as many as found); out:
// the count with the linking block, as KSgetBlockStructure gives it. The
// orders group the rows and columns by block, the linking ones last. 2009
// when no structure of two or more blocks is found (or none is loaded for
// method 5).
extern "C" int KSdisplayBlockStructure(pKSmodel model, int* blocks, int* column_order, int* row_order, int* column_inverse, int* row_inverse) {
    Model* m = find_model(model);
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    const int wanted = blocks != nullptr ? *blocks : 0;
    const int found = find_block_structure(*m, *s, wanted);
    if (found < 1) return KSERR_NO_DATA;
    const auto& b = s->block_structure;
    if (blocks != nullptr) *blocks = b.blocks;
    block_order(b.column_blocks, b.blocks - 1, column_order, column_inverse);
    block_order(b.row_blocks, b.blocks - 1, row_order, row_inverse);
    return KSERR_NONE;
}

// The rows and columns in an order whose leading part is lower triangular:
// a row with one column not placed yet is placed next with that column
// (its other columns are placed already), such rows taken in the order they
// arise; the rows and columns left follow in model order.
extern "C" int KSfindLtf(pKSmodel model, int* column_order, int* row_order, int* column_inverse, int* row_inverse) {
    int rc;
    ModelStore* s = loaded_store(model, rc);
    if (s == nullptr) return rc;
    const int m = s->rows(), n = s->columns();
    std::vector<std::vector<int>> row_columns(m);
    for (int j = 0; j < n; ++j)
        for (int r : column_rows(*s, j)) row_columns[r].push_back(j);
    std::vector<int> open(m);
    for (int r = 0; r < m; ++r) open[r] = static_cast<int>(row_columns[r].size());
    std::vector<char> row_placed(m, 0), column_placed(n, 0);
    std::vector<int> rows, columns;
    // Rows with exactly one open column wait in a queue, in model order.
    std::vector<int> queue;
    for (int r = 0; r < m; ++r)
        if (open[r] == 1) queue.push_back(r);
    for (size_t head = 0; head < queue.size(); ++head) {
        const int r = queue[head];
        if (row_placed[r] || open[r] != 1) continue;
        int pivot = -1;
        for (int j : row_columns[r])
            if (!column_placed[j]) pivot = j;
        if (pivot < 0) continue;
        row_placed[r] = 1;
        column_placed[pivot] = 1;
        rows.push_back(r);
        columns.push_back(pivot);
        for (int q : column_rows(*s, pivot)) {
            if (row_placed[q]) continue;
            if (--open[q] == 1) queue.push_back(q);
        }
    }
    for (int r = 0; r < m; ++r)
        if (!row_placed[r]) rows.push_back(r);
    for (int j = 0; j < n; ++j)
        if (!column_placed[j]) columns.push_back(j);
    for (int p = 0; p < m; ++p) {
        if (row_order != nullptr) row_order[p] = rows[p];
        if (row_inverse != nullptr) row_inverse[rows[p]] = p;
    }
    for (int p = 0; p < n; ++p) {
        if (column_order != nullptr) column_order[p] = columns[p];
        if (column_inverse != nullptr) column_inverse[columns[p]] = p;
    }
    return KSERR_NONE;
}
