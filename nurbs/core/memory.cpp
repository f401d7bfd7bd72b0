// Memory stacks: one singly linked list of blocks per kind of block, freed all at once by
// N_enurbs or singly by the killers.
#include "nurbs/core/memory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "nurbs/core/errors.h"
#include "nurbs/core/record_utils.h"

namespace {

// Which list receives which kind of block. A killer walks only the list of its own kind, so the
// kinds stay apart even where two kinds have the same element type.
enum StackList : int {
    LIST_INT16 = 0,
    LIST_INT32 = 2,            // also data of 2-D integer arrays
    LIST_INT32_ROWS = 3,       // row pointers of 2-D integer arrays
    LIST_DOUBLE = 5,           // also data of 2-D, 3-D and 4-D double arrays
    LIST_DOUBLE_ROWS = 6,      // pointer level pointing into the data of double arrays
    LIST_DOUBLE_LEVEL2 = 7,    // top of 3-D, second level of 4-D double arrays
    LIST_DOUBLE_TOP4 = 8,      // top of 4-D double arrays
    LIST_POINT = 9,            // also data of 2-D point arrays
    LIST_POINT_ROWS = 10,      // row pointers of 2-D point arrays
    LIST_WPOINT = 12,          // also data of control nets
    LIST_WPOINT_ROWS = 13,     // row pointers of control nets
    LIST_CURVE = 15,           // CurveRec shells
    LIST_CURVE_POINTERS = 16,  // arrays of CurveRec pointers
    LIST_SURFACE = 19,
    LIST_SURFACE_POINTERS = 20,
    LIST_POLYGON = 22,
    LIST_NET = 25,
    LIST_KNOT_VECTOR = 26,
    LIST_KNOT_VECTOR_POINTERS = 27,
    LIST_VALUE_LIST = 28,
    LIST_VALUE_NET = 29,
    LIST_CURVE_FUNC = 30
};

// Instrumentation: requests counted since the start, the request to refuse (0: none), requests
// still held, and who wants to see released blocks.
int64_t g_heapRequests = 0;
int64_t g_refusedRequest = 0;
int64_t g_liveRequests = 0;
void (*g_releaseObserver)(const void*) = nullptr;

void* HeapRequest(size_t bytes) {
    ++g_heapRequests;
    if (g_refusedRequest != 0 && g_heapRequests == g_refusedRequest) {
        g_refusedRequest = 0;
        return nullptr;
    }
    void* memory = std::malloc(bytes);
    if (memory != nullptr) {
        ++g_liveRequests;
    }
    return memory;
}

void ReleaseBlock(void* block) {
    if (block == nullptr) {
        return;
    }
    if (g_releaseObserver != nullptr) {
        g_releaseObserver(block);
    }
    --g_liveRequests;
    std::free(block);
}

void ReleaseNode(MemNodeRec* node) {
    if (node == nullptr) {
        return;
    }
    --g_liveRequests;
    std::free(node);
}

// Byte size of count elements of the given size, or false when it does not fit in memory.
bool ProductFits(size_t a, size_t b, size_t* product) {
    return !__builtin_mul_overflow(a, b, product) && *product <= static_cast<size_t>(PTRDIFF_MAX);
}

size_t Count(int32_t last) {
    return static_cast<size_t>(last) + 1;
}

// Pushes a block onto its list with a new node; frees the block when no node can be had.
bool Link(void* block, int list, const char* name, MemStackRec* stack) {
    auto* node = static_cast<MemNodeRec*>(HeapRequest(sizeof(MemNodeRec)));
    if (node == nullptr) {
        ReleaseBlock(block);
        E_seterr(ERR_MEMORY, name);
        return false;
    }
    node->block = block;
    node->next = stack->heads[list];
    stack->heads[list] = node;
    return true;
}

template <typename T>
T* GetBlock(int32_t n, int list, const char* name, MemStackRec* stack) {
    if (n < 0) {
        E_seterr(ERR_INPUT, name);
        return nullptr;
    }
    size_t bytes = 0;
    if (!ProductFits(Count(n), sizeof(T), &bytes)) {
        E_seterr(ERR_MEMORY, name);
        return nullptr;
    }
    void* block = HeapRequest(bytes);
    if (block == nullptr) {
        E_seterr(ERR_MEMORY, name);
        return nullptr;
    }
    if (!Link(block, list, name, stack)) {
        return nullptr;
    }
    return static_cast<T*>(block);
}

template <typename T>
T* GetShell(int list, const char* name, MemStackRec* stack) {
    return GetBlock<T>(0, list, name, stack);
}

constexpr int kMaxLevels = 4;

// Obtains the blocks of a multi-level array (index 0 the top pointer block, levels-1 the data)
// and then one node per block, data first. Only when every request succeeded are the nodes
// pushed, data first and top last; otherwise everything obtained is freed and nothing linked.
bool GetLevels(const size_t bytes[], const int lists[], int levels, void* blocks[],
               const char* name, MemStackRec* stack) {
    MemNodeRec* nodes[kMaxLevels] = {};
    for (int i = 0; i < levels; ++i) {
        blocks[i] = nullptr;
    }
    bool obtained = true;
    for (int i = 0; i < levels && obtained; ++i) {
        blocks[i] = HeapRequest(bytes[i]);
        obtained = blocks[i] != nullptr;
    }
    for (int i = levels - 1; i >= 0 && obtained; --i) {
        nodes[i] = static_cast<MemNodeRec*>(HeapRequest(sizeof(MemNodeRec)));
        obtained = nodes[i] != nullptr;
    }
    if (!obtained) {
        for (int i = 0; i < levels; ++i) {
            ReleaseNode(nodes[i]);
            ReleaseBlock(blocks[i]);
        }
        E_seterr(ERR_MEMORY, name);
        return false;
    }
    for (int i = levels - 1; i >= 0; --i) {
        nodes[i]->block = blocks[i];
        nodes[i]->next = stack->heads[lists[i]];
        stack->heads[lists[i]] = nodes[i];
    }
    return true;
}

// Element counts of each level (top first) of an array with the given last indices; false when
// a last index is below 0 (ERR_INPUT) or a byte size does not fit in memory (ERR_MEMORY).
bool LevelSizes(const int32_t lasts[], int levels, size_t elementSize, size_t counts[],
                size_t bytes[], const char* name) {
    for (int i = 0; i < levels; ++i) {
        if (lasts[i] < 0) {
            E_seterr(ERR_INPUT, name);
            return false;
        }
    }
    size_t count = 1;
    for (int i = 0; i < levels; ++i) {
        const size_t size = i + 1 < levels ? sizeof(void*) : elementSize;
        if (!ProductFits(count, Count(lasts[i]), &count) || !ProductFits(count, size, &bytes[i])) {
            E_seterr(ERR_MEMORY, name);
            return false;
        }
        counts[i] = count;
    }
    return true;
}

template <typename T>
T** GetArray2(int32_t n, int32_t m, int dataList, int rowList, const char* name,
              MemStackRec* stack) {
    const int32_t lasts[2] = {n, m};
    size_t counts[2];
    size_t bytes[2];
    if (!LevelSizes(lasts, 2, sizeof(T), counts, bytes, name)) {
        return nullptr;
    }
    const int lists[2] = {rowList, dataList};
    void* blocks[2];
    if (!GetLevels(bytes, lists, 2, blocks, name, stack)) {
        return nullptr;
    }
    auto** rows = static_cast<T**>(blocks[0]);
    auto* data = static_cast<T*>(blocks[1]);
    for (size_t i = 0; i < counts[0]; ++i) {
        rows[i] = data + i * Count(m);
    }
    return rows;
}

// Unlinks and frees the block from its list; false when the block is not on that list.
bool Unlink(const void* block, int list, MemStackRec* stack) {
    MemNodeRec** link = &stack->heads[list];
    while (*link != nullptr && (*link)->block != block) {
        link = &(*link)->next;
    }
    MemNodeRec* node = *link;
    if (node == nullptr) {
        return false;
    }
    *link = node->next;
    ReleaseBlock(node->block);
    ReleaseNode(node);
    return true;
}

// Pointer array for S_getcu2 / S_getkn2: obtained from the heap but linked only at the end.
template <typename T>
T** GetUnlinkedPointers(int32_t count, const char* name) {
    size_t bytes = 0;
    if (!ProductFits(Count(count), sizeof(T*), &bytes)) {
        E_seterr(ERR_MEMORY, name);
        return nullptr;
    }
    auto** array = static_cast<T**>(HeapRequest(bytes));
    if (array == nullptr) {
        E_seterr(ERR_MEMORY, name);
    }
    return array;
}

}  // namespace

namespace vk::nurbs {

void FailHeapRequest(int64_t k) {
    g_refusedRequest = k >= 1 ? g_heapRequests + k : 0;
}

int64_t HeapRequestCount() {
    return g_heapRequests;
}

int64_t LiveHeapRequests() {
    return g_liveRequests;
}

void ObserveBlockReleases(void (*observer)(const void* block)) {
    g_releaseObserver = observer;
}

}  // namespace vk::nurbs

extern "C" {

int16_t N_inurbs(MemStackRec* stack) {
    for (MemNodeRec*& head : stack->heads) {
        head = nullptr;
    }
    return 0;
}

void N_enurbs(MemStackRec* stack) {
    for (MemNodeRec*& head : stack->heads) {
        while (head != nullptr) {
            MemNodeRec* node = head;
            head = node->next;
            ReleaseBlock(node->block);
            ReleaseNode(node);
        }
    }
}

// ---- Single blocks.

int16_t* S_getf1d(int32_t n, MemStackRec* stack) {
    return GetBlock<int16_t>(n, LIST_INT16, "S_GETF1D", stack);
}
int32_t* S_geti1d(int32_t n, MemStackRec* stack) {
    return GetBlock<int32_t>(n, LIST_INT32, "S_GETI1D", stack);
}
double* S_getr1d(int32_t n, MemStackRec* stack) {
    return GetBlock<double>(n, LIST_DOUBLE, "S_GETR1D", stack);
}
PointRec* S_getp1d(int32_t n, MemStackRec* stack) {
    return GetBlock<PointRec>(n, LIST_POINT, "S_GETP1D", stack);
}
WeightedPointRec* S_getc1d(int32_t n, MemStackRec* stack) {
    return GetBlock<WeightedPointRec>(n, LIST_WPOINT, "S_GETC1D", stack);
}
CurveRec* S_getcus(MemStackRec* stack) {
    return GetShell<CurveRec>(LIST_CURVE, "S_GETCUS", stack);
}
CurveRec** S_getcua(int32_t n, MemStackRec* stack) {
    return GetBlock<CurveRec*>(n, LIST_CURVE_POINTERS, "S_GETCUA", stack);
}
SurfaceRec* S_getsus(MemStackRec* stack) {
    return GetShell<SurfaceRec>(LIST_SURFACE, "S_GETSUS", stack);
}
SurfaceRec** S_getsua(int32_t n, MemStackRec* stack) {
    return GetBlock<SurfaceRec*>(n, LIST_SURFACE_POINTERS, "S_GETSUA", stack);
}
PolygonRec* S_getpos(MemStackRec* stack) {
    return GetShell<PolygonRec>(LIST_POLYGON, "S_GETPOS", stack);
}
NetRec* S_getnes(MemStackRec* stack) {
    return GetShell<NetRec>(LIST_NET, "S_GETNES", stack);
}
KnotVectorRec* S_getkns(MemStackRec* stack) {
    return GetShell<KnotVectorRec>(LIST_KNOT_VECTOR, "S_GETKNS", stack);
}
KnotVectorRec** S_getkpa(int32_t n, MemStackRec* stack) {
    return GetBlock<KnotVectorRec*>(n, LIST_KNOT_VECTOR_POINTERS, "S_GETKPA", stack);
}
ValueListRec* S_getcvl(MemStackRec* stack) {
    return GetShell<ValueListRec>(LIST_VALUE_LIST, "S_GETCVL", stack);
}
ValueNetRec* S_getsvl(MemStackRec* stack) {
    return GetShell<ValueNetRec>(LIST_VALUE_NET, "S_GETSVL", stack);
}
CurveFuncRec* S_getcfs(MemStackRec* stack) {
    return GetShell<CurveFuncRec>(LIST_CURVE_FUNC, "S_GETCFS", stack);
}

// ---- Multi-block arrays.

int32_t** S_geti2d(int32_t n, int32_t m, MemStackRec* stack) {
    return GetArray2<int32_t>(n, m, LIST_INT32, LIST_INT32_ROWS, "S_GETI2D", stack);
}
double** S_getr2d(int32_t n, int32_t m, MemStackRec* stack) {
    return GetArray2<double>(n, m, LIST_DOUBLE, LIST_DOUBLE_ROWS, "S_GETR2D", stack);
}
PointRec** S_getp2d(int32_t n, int32_t m, MemStackRec* stack) {
    return GetArray2<PointRec>(n, m, LIST_POINT, LIST_POINT_ROWS, "S_GETP2D", stack);
}
WeightedPointRec** S_getc2d(int32_t n, int32_t m, MemStackRec* stack) {
    return GetArray2<WeightedPointRec>(n, m, LIST_WPOINT, LIST_WPOINT_ROWS, "S_GETC2D", stack);
}

double*** S_getr3d(int32_t a, int32_t b, int32_t c, MemStackRec* stack) {
    const int32_t lasts[3] = {a, b, c};
    size_t counts[3];
    size_t bytes[3];
    if (!LevelSizes(lasts, 3, sizeof(double), counts, bytes, "S_GETR3D")) {
        return nullptr;
    }
    const int lists[3] = {LIST_DOUBLE_LEVEL2, LIST_DOUBLE_ROWS, LIST_DOUBLE};
    void* blocks[3];
    if (!GetLevels(bytes, lists, 3, blocks, "S_GETR3D", stack)) {
        return nullptr;
    }
    auto*** top = static_cast<double***>(blocks[0]);
    auto** rows = static_cast<double**>(blocks[1]);
    auto* data = static_cast<double*>(blocks[2]);
    for (size_t i = 0; i < counts[0]; ++i) {
        top[i] = rows + i * Count(b);
    }
    for (size_t k = 0; k < counts[1]; ++k) {
        rows[k] = data + k * Count(c);
    }
    return top;
}

double**** S_getr4d(int32_t a, int32_t b, int32_t c, int32_t d, MemStackRec* stack) {
    const int32_t lasts[4] = {a, b, c, d};
    size_t counts[4];
    size_t bytes[4];
    if (!LevelSizes(lasts, 4, sizeof(double), counts, bytes, "S_GETR4D")) {
        return nullptr;
    }
    const int lists[4] = {LIST_DOUBLE_TOP4, LIST_DOUBLE_LEVEL2, LIST_DOUBLE_ROWS, LIST_DOUBLE};
    void* blocks[4];
    if (!GetLevels(bytes, lists, 4, blocks, "S_GETR4D", stack)) {
        return nullptr;
    }
    auto**** top = static_cast<double****>(blocks[0]);
    auto*** second = static_cast<double***>(blocks[1]);
    auto** rows = static_cast<double**>(blocks[2]);
    auto* data = static_cast<double*>(blocks[3]);
    for (size_t i = 0; i < counts[0]; ++i) {
        top[i] = second + i * Count(b);
    }
    for (size_t k = 0; k < counts[1]; ++k) {
        second[k] = rows + k * Count(c);
    }
    for (size_t k = 0; k < counts[2]; ++k) {
        rows[k] = data + k * Count(d);
    }
    return top;
}

// ---- Composite records. Sizes are checked before anything is allocated, so that a bad size
// leaves no pieces behind.

PolygonRec* S_getpol(int32_t n, MemStackRec* stack) {
    if (n < 0) {
        E_seterr(ERR_INPUT, "S_GETPOL");
        return nullptr;
    }
    PolygonRec* polygon = S_getpos(stack);
    if (polygon == nullptr) {
        return nullptr;
    }
    WeightedPointRec* points = S_getc1d(n, stack);
    if (points == nullptr) {
        return nullptr;
    }
    U_makpl1(polygon, points, n);
    return polygon;
}

KnotVectorRec* S_getknt(int32_t m, MemStackRec* stack) {
    if (m < 0) {
        E_seterr(ERR_INPUT, "S_GETKNT");
        return nullptr;
    }
    KnotVectorRec* knots = S_getkns(stack);
    if (knots == nullptr) {
        return nullptr;
    }
    double* array = S_getr1d(m, stack);
    if (array == nullptr) {
        return nullptr;
    }
    U_makknt(knots, array, m);
    return knots;
}

ValueListRec* S_getcvs(int32_t n, MemStackRec* stack) {
    if (n < 0) {
        E_seterr(ERR_INPUT, "S_GETCVS");
        return nullptr;
    }
    ValueListRec* values = S_getcvl(stack);
    if (values == nullptr) {
        return nullptr;
    }
    double* array = S_getr1d(n, stack);
    if (array == nullptr) {
        return nullptr;
    }
    U_makcvl(values, array, n);
    return values;
}

NetRec* S_getnet(int32_t n, int32_t m, MemStackRec* stack) {
    if (n < 0 || m < 0) {
        E_seterr(ERR_INPUT, "S_GETNET");
        return nullptr;
    }
    NetRec* net = S_getnes(stack);
    if (net == nullptr) {
        return nullptr;
    }
    WeightedPointRec** rows = S_getc2d(n, m, stack);
    if (rows == nullptr) {
        return nullptr;
    }
    U_maknt1(net, rows, n, m);
    return net;
}

ValueNetRec* S_getsvs(int32_t n, int32_t m, MemStackRec* stack) {
    if (n < 0 || m < 0) {
        E_seterr(ERR_INPUT, "S_GETSVS");
        return nullptr;
    }
    ValueNetRec* values = S_getsvl(stack);
    if (values == nullptr) {
        return nullptr;
    }
    double** rows = S_getr2d(n, m, stack);
    if (rows == nullptr) {
        return nullptr;
    }
    U_maksvl(values, rows, n, m);
    return values;
}

CurveRec* S_getcur(int32_t n, int16_t p, int32_t m, MemStackRec* stack) {
    if (n < 0 || m < 0) {
        E_seterr(ERR_INPUT, "S_GETCUR");
        return nullptr;
    }
    PolygonRec* polygon = S_getpol(n, stack);
    if (polygon == nullptr) {
        return nullptr;
    }
    KnotVectorRec* knots = S_getknt(m, stack);
    if (knots == nullptr) {
        return nullptr;
    }
    CurveRec* curve = S_getcus(stack);
    if (curve == nullptr) {
        return nullptr;
    }
    U_makcu1(curve, polygon, p, knots);
    return curve;
}

CurveFuncRec* S_getcfn(int32_t n, int16_t p, int32_t m, MemStackRec* stack) {
    if (n < 0 || m < 0) {
        E_seterr(ERR_INPUT, "S_GETCFN");
        return nullptr;
    }
    ValueListRec* values = S_getcvs(n, stack);
    if (values == nullptr) {
        return nullptr;
    }
    KnotVectorRec* knots = S_getknt(m, stack);
    if (knots == nullptr) {
        return nullptr;
    }
    CurveFuncRec* function = S_getcfs(stack);
    if (function == nullptr) {
        return nullptr;
    }
    U_makcf1(function, values, p, knots);
    return function;
}

CurveRec** S_getcu1(int32_t count, int16_t init, MemStackRec* stack) {
    if (count < 0) {
        E_seterr(ERR_INPUT, "S_GETCU1");
        return nullptr;
    }
    CurveRec** curves = S_getcua(count, stack);
    if (curves == nullptr) {
        return nullptr;
    }
    for (int32_t i = 0; i <= count; ++i) {
        curves[i] = S_getcus(stack);
        if (curves[i] == nullptr) {
            return nullptr;
        }
        if (init == 1) {
            U_inicur(curves[i]);
        }
    }
    return curves;
}

SurfaceRec** S_getsu1(int32_t count, int16_t init, MemStackRec* stack) {
    if (count < 0) {
        E_seterr(ERR_INPUT, "S_GETSU1");
        return nullptr;
    }
    SurfaceRec** surfaces = S_getsua(count, stack);
    if (surfaces == nullptr) {
        return nullptr;
    }
    for (int32_t i = 0; i <= count; ++i) {
        surfaces[i] = S_getsus(stack);
        if (surfaces[i] == nullptr) {
            return nullptr;
        }
        if (init == 1) {
            U_inisur(surfaces[i]);
        }
    }
    return surfaces;
}

CurveRec** S_getcu2(int32_t n, int16_t p, int32_t m, int32_t count, MemStackRec* stack) {
    if (n < 0 || m < 0 || count < 0) {
        E_seterr(ERR_INPUT, "S_GETCU2");
        return nullptr;
    }
    CurveRec** curves = GetUnlinkedPointers<CurveRec>(count, "S_GETCU2");
    if (curves == nullptr) {
        return nullptr;
    }
    for (int32_t i = 0; i <= count; ++i) {
        curves[i] = S_getcur(n, p, m, stack);
        if (curves[i] == nullptr) {
            ReleaseBlock(curves);
            return nullptr;
        }
    }
    if (!Link(curves, LIST_CURVE_POINTERS, "S_GETCU2", stack)) {
        return nullptr;
    }
    return curves;
}

KnotVectorRec** S_getkn2(int32_t m, int32_t count, MemStackRec* stack) {
    if (m < 0 || count < 0) {
        E_seterr(ERR_INPUT, "S_GETKN2");
        return nullptr;
    }
    KnotVectorRec** vectors = GetUnlinkedPointers<KnotVectorRec>(count, "S_GETKN2");
    if (vectors == nullptr) {
        return nullptr;
    }
    for (int32_t i = 0; i <= count; ++i) {
        vectors[i] = S_getknt(m, stack);
        if (vectors[i] == nullptr) {
            ReleaseBlock(vectors);
            return nullptr;
        }
    }
    if (!Link(vectors, LIST_KNOT_VECTOR_POINTERS, "S_GETKN2", stack)) {
        return nullptr;
    }
    return vectors;
}

// ---- Killers.

void U_kilr1d(double* block, MemStackRec* stack) {
    Unlink(block, LIST_DOUBLE, stack);
}
void U_kilp1d(PointRec* block, MemStackRec* stack) {
    Unlink(block, LIST_POINT, stack);
}
void U_kilc1d(WeightedPointRec* block, MemStackRec* stack) {
    Unlink(block, LIST_WPOINT, stack);
}
void U_kilpol(PolygonRec* block, MemStackRec* stack) {
    Unlink(block, LIST_POLYGON, stack);
}
void U_kilnet(NetRec* block, MemStackRec* stack) {
    Unlink(block, LIST_NET, stack);
}
void U_kilknt(KnotVectorRec* block, MemStackRec* stack) {
    Unlink(block, LIST_KNOT_VECTOR, stack);
}
void U_kilcvl(ValueListRec* block, MemStackRec* stack) {
    Unlink(block, LIST_VALUE_LIST, stack);
}

void U_kilc2d(WeightedPointRec** rows, MemStackRec* stack) {
    if (rows == nullptr) {
        return;
    }
    // The data block is found through the first row, which must be read while the rows live;
    // rows that are not on the record say nothing about where the data belongs.
    bool onRecord = false;
    for (const MemNodeRec* node = stack->heads[LIST_WPOINT_ROWS]; node != nullptr;
         node = node->next) {
        if (node->block == rows) {
            onRecord = true;
            break;
        }
    }
    if (!onRecord) {
        return;
    }
    WeightedPointRec* data = rows[0];
    Unlink(rows, LIST_WPOINT_ROWS, stack);
    U_kilc1d(data, stack);
}

void U_kilcur(CurveRec* curve, MemStackRec* stack) {
    if (curve == nullptr || curve->polygon == nullptr || curve->knots == nullptr) {
        return;
    }
    // Read every field before the first shell is freed.
    PolygonRec* polygon = curve->polygon;
    WeightedPointRec* points = polygon->points;
    KnotVectorRec* knotRecord = curve->knots;
    double* knots = knotRecord->knots;
    U_kilpol(polygon, stack);
    U_kilc1d(points, stack);
    U_kilknt(knotRecord, stack);
    U_kilr1d(knots, stack);
}

void U_kilsur(SurfaceRec* surface, MemStackRec* stack) {
    if (surface == nullptr || surface->net == nullptr || surface->knotsU == nullptr ||
        surface->knotsV == nullptr) {
        return;
    }
    NetRec* net = surface->net;
    WeightedPointRec** rows = net->rows;
    KnotVectorRec* recordU = surface->knotsU;
    double* knotsU = recordU->knots;
    KnotVectorRec* recordV = surface->knotsV;
    double* knotsV = recordV->knots;
    U_kilnet(net, stack);
    U_kilc2d(rows, stack);
    U_kilknt(recordU, stack);
    U_kilr1d(knotsU, stack);
    U_kilknt(recordV, stack);
    U_kilr1d(knotsV, stack);
}

void U_kilcfn(CurveFuncRec* function, MemStackRec* stack) {
    if (function == nullptr || function->values == nullptr || function->knots == nullptr) {
        return;
    }
    ValueListRec* values = function->values;
    double* array = values->values;
    KnotVectorRec* knotRecord = function->knots;
    double* knots = knotRecord->knots;
    U_kilcvl(values, stack);
    U_kilr1d(array, stack);
    U_kilknt(knotRecord, stack);
    U_kilr1d(knots, stack);
}

}  // extern "C"
