// Stack records under random sequences of allocations, early kills (of blocks on and off the
// record, twice, on the wrong list) and releases.
#include <vector>

#include "fuzz/fuzz_input.h"
#include "nurbs/core/memory.h"

// Runs a byte string as a little program of memory calls on two stack records, so that a memory
// checker can catch a bad block, link or release. Each step draws two sizes, a record and an
// operation: allocate and write into the block, kill a block kept from an earlier step, or release
// the main record. The vectors only remember pointers for later kills, while the records own the
// memory. Both records need N_inurbs before the first step and N_enurbs after the last.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vkfuzz::Input in(data, size);
    MemStackRec stack;
    MemStackRec other;
    N_inurbs(&stack);
    N_inurbs(&other);
    std::vector<double*> reals;
    std::vector<WeightedPointRec*> points;
    std::vector<WeightedPointRec**> nets;
    std::vector<PolygonRec*> polygons;
    std::vector<KnotVectorRec*> knots;
    double local = 0.0;
    int steps = 0;
    // The cap bounds the cost of one run, since a long input could otherwise pile up blocks for
    // thousands of steps.
    while (!in.Empty() && steps++ < 200) {
        const int n = in.Int(-3, 12);
        const int m = in.Int(-3, 12);
        // The killers below always get stack, so a remembered block that came from other is the
        // wrong-list case.
        MemStackRec* target = in.Byte() % 8 == 0 ? &other : &stack;
        switch (in.Byte() % 24) {
            // n is the highest index, not a count: n = 3 must give four doubles, r[0] to r[3]. A
            // negative n has to return null, or these writes would land outside the block.
            case 0: if (double* r = S_getr1d(n, target)) { r[0] = 1.0; r[n] = 2.0; reals.push_back(r); } break;
            case 1: if (WeightedPointRec* c = S_getc1d(n, target)) { c[n].w = 1.0; points.push_back(c); } break;
            case 2: if (WeightedPointRec** c = S_getc2d(n, m, target)) { c[n][m].x = 1.0; nets.push_back(c); } break;
            case 3: if (double** r = S_getr2d(n, m, target)) { r[n][m] = 3.0; } break;
            case 4: if (double*** r = S_getr3d(n, m, in.Int(-1, 4), target)) { r[0][0][0] = 1.0; } break;
            case 5: if (double**** r = S_getr4d(n, m, in.Int(-1, 3), in.Int(-1, 3), target)) { r[0][0][0][0] = 1.0; } break;
            case 6: if (int32_t** r = S_geti2d(n, m, target)) { r[n][m] = 1; } break;
            case 7: if (PointRec** r = S_getp2d(n, m, target)) { r[n][m].z = 1.0; } break;
            // Indexing by the record's own last, not by n, also tests that the field agrees with
            // the storage.
            case 8: if (PolygonRec* p = S_getpol(n, target)) { p->points[p->last].x = 1.0; polygons.push_back(p); } break;
            case 9: if (KnotVectorRec* k = S_getknt(n, target)) { k->knots[k->last] = 1.0; knots.push_back(k); } break;
            case 10: if (CurveRec* c = S_getcur(n, static_cast<int16_t>(in.Int(-1, 5)), m, target)) { c->knots->knots[0] = 0.0; } break;
            // Results are dropped from here to case 17, which leaves the record as the only way to
            // free these blocks.
            case 11: S_getcu1(n, static_cast<int16_t>(in.Int(0, 2)), target); break;
            case 12: S_getsu1(n, static_cast<int16_t>(in.Int(0, 2)), target); break;
            case 13: S_getcu2(n, 2, m, in.Int(-1, 4), target); break;
            case 14: S_getkn2(n, in.Int(-1, 4), target); break;
            case 15: S_getnet(n, m, target); break;
            case 16: S_getsvs(n, m, target); break;
            case 17: S_getcfn(n, 1, m, target); break;
            // The pointer stays in the vector after the kill, so a later step can pick it again.
            // With nothing remembered, the address of local stands for a block on no list.
            case 18: if (!reals.empty()) U_kilr1d(reals[in.Int(0, static_cast<int>(reals.size()) - 1)], &stack); else U_kilr1d(&local, &stack); break;
            case 19: if (!points.empty()) U_kilc1d(points[in.Int(0, static_cast<int>(points.size()) - 1)], &stack); break;
            case 20: if (!nets.empty()) U_kilc2d(nets[in.Int(0, static_cast<int>(nets.size()) - 1)], &stack); break;
            case 21: if (!polygons.empty()) U_kilpol(polygons[in.Int(0, static_cast<int>(polygons.size()) - 1)], &stack); break;
            case 22: if (!knots.empty()) U_kilknt(knots[in.Int(0, static_cast<int>(knots.size()) - 1)], &stack); break;
            default:
                // A release empties everything; pointers kept from before are dangling and must
                // not be handed to the killers afterwards.
                N_enurbs(&stack);
                // Pointers into other are forgotten too, though still valid; their blocks wait for
                // the final release. The loop goes on using stack without a new N_inurbs.
                reals.clear(); points.clear(); nets.clear(); polygons.clear(); knots.clear();
                break;
        }
    }
    // Killed blocks may still sit in the vectors: killing them again must be harmless.
    for (double* r : reals) U_kilr1d(r, &stack);
    N_enurbs(&stack);
    // The second release meets a record that was just emptied and must find nothing left to free.
    N_enurbs(&stack);
    N_enurbs(&other);
    return 0;
}
