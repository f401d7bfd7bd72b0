// Memory stacks: one singly linked list of blocks per kind of block, freed all at once by
// N_enurbs or singly by the killers.
#include "nurbs/core/memory.h"
#include "nurbs/core/memory_internal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "nurbs/core/errors.h"
#include "nurbs/core/record_access_internal.h"
#include "nurbs/core/record_utils.h"

// Cached chunks are poisoned under the address sanitizer, so that a block used after its release
// is still reported while its memory waits in the cache.
#if defined(__SANITIZE_ADDRESS__)
#define VK_MEMORY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VK_MEMORY_ASAN 1
#endif
#endif
#ifdef VK_MEMORY_ASAN
#include <sanitizer/asan_interface.h>
#define VK_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define VK_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define VK_POISON(address, size) static_cast<void>(0)
#define VK_UNPOISON(address, size) static_cast<void>(0)
#endif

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

// ---- The heap behind the stacks. A routine takes a handful of small blocks and nodes from its
// records and gives them all back when they close, so the small pieces a thread releases are
// kept in a cache of its own, one free list per size class, and serve that thread's next
// requests without a trip through the general allocator. Each request is still counted, refused
// and held as one request of its own; only where its memory comes from changes.
//
// A chunk of class c is c * kGrain bytes. A node is a chunk of class 1 by itself; a block sits
// behind a header of kGrain bytes that keeps its class (0 for a block too large to keep), so a
// block can be given back knowing only its address. Cached chunks are linked through their
// first word.
constexpr size_t kGrain = 16;
constexpr size_t kNodeClass = 1;
constexpr size_t kClasses = 33;  // classes 1..32: chunks of up to 512 bytes are kept
// Bytes a thread keeps at most; what it releases beyond that goes back to the general heap.
constexpr size_t kCacheBudget = size_t{1} << 20;

static_assert(sizeof(MemNodeRec) <= kGrain, "a node fits the smallest class");
static_assert(alignof(std::max_align_t) <= kGrain, "the header keeps blocks aligned");

struct ChunkCache {
    void* heads[kClasses];
    // Bytes the cache may still take in. It starts at 0, so a thread's first release takes the
    // slow path, which arranges for the thread's end to drain the cache and opens the budget.
    size_t room;
    bool watched;
};

// Trivially destructible and zero-initialised: reaching it costs no initialisation check. It keeps
// the default thread-storage model, so that the library can still be opened late (by a plug-in
// host, say) whatever static thread storage is left; the build asks for descriptor-based access,
// which costs next to nothing once the library's storage is placed.
thread_local ChunkCache t_cache;

// Gives the cache of its thread back to the general heap when the thread ends; what the thread
// releases after that goes straight back too.
struct CacheWatch {
    ~CacheWatch() {
        ChunkCache& cache = t_cache;
        cache.room = 0;
        for (size_t c = 1; c < kClasses; ++c) {
            while (cache.heads[c] != nullptr) {
                void* chunk = cache.heads[c];
                VK_UNPOISON(chunk, c * kGrain);
                cache.heads[c] = *static_cast<void**>(chunk);
                std::free(chunk);
            }
        }
    }
};
thread_local CacheWatch t_cacheWatch;

void* TakeChunk(size_t c) {
    ChunkCache& cache = t_cache;
    void* chunk = cache.heads[c];
    if (chunk == nullptr) {
        return std::malloc(c * kGrain);
    }
    VK_UNPOISON(chunk, c * kGrain);
    cache.heads[c] = *static_cast<void**>(chunk);
    cache.room += c * kGrain;
    return chunk;
}

void GiveChunk(void* chunk, size_t c) {
    ChunkCache& cache = t_cache;
    const size_t bytes = c * kGrain;
    if (bytes > cache.room) {
        if (!cache.watched) {
            // Odr-using the watch constructs it on this thread and arranges its destruction.
            static_cast<void>(&t_cacheWatch);
            cache.watched = true;
            cache.room = kCacheBudget;
        }
        if (bytes > cache.room) {
            std::free(chunk);
            return;
        }
    }
    *static_cast<void**>(chunk) = cache.heads[c];
    cache.heads[c] = chunk;
    cache.room -= bytes;
    VK_POISON(chunk, bytes);
}

// Counts the request and tells whether it is the one to refuse (no count is 0, so 0 refuses
// nothing).
bool Refused() {
    if (++g_heapRequests == g_refusedRequest) {
        g_refusedRequest = 0;
        return true;
    }
    return false;
}

void* RequestBlock(size_t bytes) {
    if (Refused()) {
        return nullptr;
    }
    // bytes is at most PTRDIFF_MAX, so the header never wraps the size around.
    const size_t total = bytes + kGrain;
    const size_t c = (total + kGrain - 1) / kGrain;
    void* chunk = nullptr;
    if (c < kClasses) {
        chunk = TakeChunk(c);
    } else {
        chunk = std::malloc(total);
    }
    if (chunk == nullptr) {
        return nullptr;
    }
    *static_cast<size_t*>(chunk) = c < kClasses ? c : 0;
    unsigned char* block = static_cast<unsigned char*>(chunk) + kGrain;
    // The header and the slack of the class stay out of bounds for the sanitizer, as the
    // memory around a block of the general heap would.
    VK_POISON(chunk, kGrain);
    if (c < kClasses) {
        VK_POISON(block + bytes, c * kGrain - total);
    }
    ++g_liveRequests;
    return block;
}

MemNodeRec* RequestNode() {
    if (Refused()) {
        return nullptr;
    }
    auto* node = static_cast<MemNodeRec*>(TakeChunk(kNodeClass));
    if (node != nullptr) {
        ++g_liveRequests;
    }
    return node;
}

void ReleaseBlock(void* block) {
    if (block == nullptr) {
        return;
    }
    if (g_releaseObserver != nullptr) {
        g_releaseObserver(block);
    }
    --g_liveRequests;
    void* chunk = static_cast<unsigned char*>(block) - kGrain;
    VK_UNPOISON(chunk, kGrain);
    const size_t c = *static_cast<const size_t*>(chunk);
    if (c == 0) {
        std::free(chunk);
    } else {
        GiveChunk(chunk, c);
    }
}

void ReleaseNode(MemNodeRec* node) {
    if (node == nullptr) {
        return;
    }
    --g_liveRequests;
    GiveChunk(node, kNodeClass);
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
    MemNodeRec* node = RequestNode();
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
    void* block = RequestBlock(bytes);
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
        blocks[i] = RequestBlock(bytes[i]);
        obtained = blocks[i] != nullptr;
    }
    for (int i = levels - 1; i >= 0 && obtained; --i) {
        nodes[i] = RequestNode();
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

// ---- Composite allocation: each piece through its own allocator, in order; the first piece
// that fails ends the composite (its allocator has recorded the error) and the pieces already
// obtained stay on the record.

// A {last index, array} record: its shell, then its n+1 elements.
template <typename Shell, typename Element>
Shell* ListRecord(int32_t n, const char* name, Shell* (*getShell)(MemStackRec*),
                  Element* (*getArray)(int32_t, MemStackRec*),
                  void (*fill)(Shell*, Element*, int32_t), MemStackRec* stack) {
    if (n < 0) {
        E_seterr(ERR_INPUT, name);
        return nullptr;
    }
    Shell* shell = getShell(stack);
    if (shell == nullptr) {
        return nullptr;
    }
    Element* array = getArray(n, stack);
    if (array == nullptr) {
        return nullptr;
    }
    fill(shell, array, n);
    return shell;
}

// A {n, m, rows} record: its shell, then its (n+1) x (m+1) elements.
template <typename Shell, typename Element>
Shell* NetRecord(int32_t n, int32_t m, const char* name, Shell* (*getShell)(MemStackRec*),
                 Element** (*getArray)(int32_t, int32_t, MemStackRec*),
                 void (*fill)(Shell*, Element**, int32_t, int32_t), MemStackRec* stack) {
    if (n < 0 || m < 0) {
        E_seterr(ERR_INPUT, name);
        return nullptr;
    }
    Shell* shell = getShell(stack);
    if (shell == nullptr) {
        return nullptr;
    }
    Element** rows = getArray(n, m, stack);
    if (rows == nullptr) {
        return nullptr;
    }
    fill(shell, rows, n, m);
    return shell;
}

// A curve or curve function: its element list, its knot vector, then its own shell.
template <typename Curve, typename List>
Curve* CurveRecord(int32_t n, int16_t p, int32_t m, const char* name,
                   List* (*getList)(int32_t, MemStackRec*), Curve* (*getShell)(MemStackRec*),
                   void (*fill)(Curve*, List*, int16_t, KnotVectorRec*), MemStackRec* stack) {
    if (n < 0 || m < 0) {
        E_seterr(ERR_INPUT, name);
        return nullptr;
    }
    List* list = getList(n, stack);
    if (list == nullptr) {
        return nullptr;
    }
    KnotVectorRec* knots = S_getknt(m, stack);
    if (knots == nullptr) {
        return nullptr;
    }
    Curve* curve = getShell(stack);
    if (curve == nullptr) {
        return nullptr;
    }
    fill(curve, list, p, knots);
    return curve;
}

// count+1 record shells behind a pointer array that is linked first.
constexpr int16_t kEmptyShells = 1;

template <typename Record>
Record** ShellArray(int32_t count, int16_t init, const char* name,
                    Record** (*getPointers)(int32_t, MemStackRec*),
                    Record* (*getShell)(MemStackRec*), void (*empty)(Record*), MemStackRec* stack) {
    if (count < 0) {
        E_seterr(ERR_INPUT, name);
        return nullptr;
    }
    Record** records = getPointers(count, stack);
    if (records == nullptr) {
        return nullptr;
    }
    for (int32_t i = 0; i <= count; ++i) {
        records[i] = getShell(stack);
        if (records[i] == nullptr) {
            return nullptr;
        }
        if (init == kEmptyShells) {
            empty(records[i]);
        }
    }
    return records;
}

// count+1 complete members behind a pointer array that is linked only after the last member,
// so that a failing member leaves no array on the record; the array is freed in every failure.
template <typename Record, typename MakeMember>
Record** MemberArray(int32_t count, int list, const char* name, MakeMember makeMember,
                     MemStackRec* stack) {
    if (count < 0) {
        E_seterr(ERR_INPUT, name);
        return nullptr;
    }
    size_t bytes = 0;
    if (!ProductFits(Count(count), sizeof(Record*), &bytes)) {
        E_seterr(ERR_MEMORY, name);
        return nullptr;
    }
    auto** members = static_cast<Record**>(RequestBlock(bytes));
    if (members == nullptr) {
        E_seterr(ERR_MEMORY, name);
        return nullptr;
    }
    for (int32_t i = 0; i <= count; ++i) {
        members[i] = makeMember(stack);
        if (members[i] == nullptr) {
            ReleaseBlock(members);
            return nullptr;
        }
    }
    if (!Link(members, list, name, stack)) {
        return nullptr;
    }
    return members;
}

// Frees a curve's (or curve function's) list shell, its array, its knot shell and its knots, in
// that order. Every field is read before the first shell is freed.
template <typename Curve, typename List, typename Element>
void KillCurve(Curve* curve, void (*killList)(List*, MemStackRec*),
               void (*killArray)(Element*, MemStackRec*), MemStackRec* stack) {
    if (curve == nullptr || vk::nurbs::Elements(curve) == nullptr || curve->knots == nullptr) {
        return;
    }
    List* list = vk::nurbs::Elements(curve);
    Element* array = vk::nurbs::Array(list);
    KnotVectorRec* knotRecord = curve->knots;
    double* knots = knotRecord->knots;
    killList(list, stack);
    killArray(array, stack);
    U_kilknt(knotRecord, stack);
    U_kilr1d(knots, stack);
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
    return ListRecord(n, "S_GETPOL", S_getpos, S_getc1d, U_makpl1, stack);
}
KnotVectorRec* S_getknt(int32_t m, MemStackRec* stack) {
    return ListRecord(m, "S_GETKNT", S_getkns, S_getr1d, U_makknt, stack);
}
ValueListRec* S_getcvs(int32_t n, MemStackRec* stack) {
    return ListRecord(n, "S_GETCVS", S_getcvl, S_getr1d, U_makcvl, stack);
}
NetRec* S_getnet(int32_t n, int32_t m, MemStackRec* stack) {
    return NetRecord(n, m, "S_GETNET", S_getnes, S_getc2d, U_maknt1, stack);
}
ValueNetRec* S_getsvs(int32_t n, int32_t m, MemStackRec* stack) {
    return NetRecord(n, m, "S_GETSVS", S_getsvl, S_getr2d, U_maksvl, stack);
}
CurveRec* S_getcur(int32_t n, int16_t p, int32_t m, MemStackRec* stack) {
    return CurveRecord(n, p, m, "S_GETCUR", S_getpol, S_getcus, U_makcu1, stack);
}
CurveFuncRec* S_getcfn(int32_t n, int16_t p, int32_t m, MemStackRec* stack) {
    return CurveRecord(n, p, m, "S_GETCFN", S_getcvs, S_getcfs, U_makcf1, stack);
}
CurveRec** S_getcu1(int32_t count, int16_t init, MemStackRec* stack) {
    return ShellArray(count, init, "S_GETCU1", S_getcua, S_getcus, U_inicur, stack);
}
SurfaceRec** S_getsu1(int32_t count, int16_t init, MemStackRec* stack) {
    return ShellArray(count, init, "S_GETSU1", S_getsua, S_getsus, U_inisur, stack);
}

CurveRec** S_getcu2(int32_t n, int16_t p, int32_t m, int32_t count, MemStackRec* stack) {
    if (n < 0 || m < 0) {
        E_seterr(ERR_INPUT, "S_GETCU2");
        return nullptr;
    }
    return MemberArray<CurveRec>(
        count, LIST_CURVE_POINTERS, "S_GETCU2",
        [n, p, m](MemStackRec* on) { return S_getcur(n, p, m, on); }, stack);
}

KnotVectorRec** S_getkn2(int32_t m, int32_t count, MemStackRec* stack) {
    if (m < 0) {
        E_seterr(ERR_INPUT, "S_GETKN2");
        return nullptr;
    }
    return MemberArray<KnotVectorRec>(
        count, LIST_KNOT_VECTOR_POINTERS, "S_GETKN2",
        [m](MemStackRec* on) { return S_getknt(m, on); }, stack);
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
    KillCurve(curve, U_kilpol, U_kilc1d, stack);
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
    KillCurve(function, U_kilcvl, U_kilr1d, stack);
}

}  // extern "C"
