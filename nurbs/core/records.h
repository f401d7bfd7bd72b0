/* Records of the NURBS routine library: control points and their markers, lists and nets,
 * curve and surface records, the memory stack record, matrix records and the small geometric
 * records. Plain C structs; sizes are last indices (count - 1) throughout. */
#ifndef VK_NURBS_CORE_RECORDS_H
#define VK_NURBS_CORE_RECORDS_H

#include <float.h>
#include <stdint.h>

#include "platform/export.h"

/* A weight of NONRATIONAL_MARK marks a non-rational control point (weight counts as 1);
 * a z of PLANAR_MARK marks a 2-D point (z reads as 0). Both are recognised by exact equality. */
#define NONRATIONAL_MARK (-DBL_MAX)
#define PLANAR_MARK (DBL_MAX)

/* Span sides of the span search: SPAN_RIGHT takes U[i] <= u < U[i+1],
 * SPAN_LEFT takes U[i] < u <= U[i+1]. */
#define SPAN_RIGHT 1
#define SPAN_LEFT 2

/* Storage types of MatrixRec. */
#define MAT_FULL 0
#define MAT_LOWER 1
#define MAT_UPPER 2
#define MAT_BAND 3

#define MEMSTACK_LISTS 39

/* Control point: rational points are stored homogeneous (w*x, w*y, w*z, w). */
typedef struct WeightedPointRec {
    double x;
    double y;
    double z;
    double w;
} WeightedPointRec;

/* Euclidean point or vector. */
typedef struct PointRec {
    double x;
    double y;
    double z;
} PointRec;

typedef struct PolygonRec {
    int32_t last;
    WeightedPointRec* points;
} PolygonRec;

typedef struct KnotVectorRec {
    int32_t last;
    double* knots;
} KnotVectorRec;

typedef struct ValueListRec {
    int32_t last;
    double* values;
} ValueListRec;

typedef struct PointListRec {
    int32_t last;
    PointRec* points;
} PointListRec;

/* Nets: rows along u; rows[i][j] has u index i and v index j. */
typedef struct NetRec {
    int32_t lastU;
    int32_t lastV;
    WeightedPointRec** rows;
} NetRec;

typedef struct ValueNetRec {
    int32_t lastU;
    int32_t lastV;
    double** rows;
} ValueNetRec;

typedef struct PointNetRec {
    int32_t lastU;
    int32_t lastV;
    PointRec** rows;
} PointNetRec;

typedef struct CurveRec {
    PolygonRec* polygon;
    int16_t degree;
    KnotVectorRec* knots;
} CurveRec;

/* Scalar curve function: the layout of CurveRec with values in place of the polygon. */
typedef struct CurveFuncRec {
    ValueListRec* values;
    int16_t degree;
    KnotVectorRec* knots;
} CurveFuncRec;

typedef struct SurfaceRec {
    NetRec* net;
    int16_t degreeU;
    int16_t degreeV;
    KnotVectorRec* knotsU;
    KnotVectorRec* knotsV;
} SurfaceRec;

/* Scalar surface function: the layout of SurfaceRec with values in place of the net. */
typedef struct SurfaceFuncRec {
    ValueNetRec* values;
    int16_t degreeU;
    int16_t degreeV;
    KnotVectorRec* knotsU;
    KnotVectorRec* knotsV;
} SurfaceFuncRec;

/* One allocated block on a memory stack list. */
typedef struct MemNodeRec {
    void* block;
    struct MemNodeRec* next;
} MemNodeRec;

/* Memory stack: one list head per kind of block; all null when empty. */
typedef struct MemStackRec {
    MemNodeRec* heads[MEMSTACK_LISTS];
} MemStackRec;

/* Dense matrix of doubles; see MAT_* for the storage types. */
typedef struct MatrixRec {
    int32_t lastRow;
    int32_t lastCol;
    double** rows;
    int32_t type;
    int32_t band;
} MatrixRec;

typedef struct BoxRec {
    double xmin;
    double xmax;
    double ymin;
    double ymax;
    double zmin;
    double zmax;
} BoxRec;

typedef struct RectangleRec {
    double umin;
    double umax;
    double vmin;
    double vmax;
} RectangleRec;

typedef struct IntervalRec {
    double start;
    double end;
} IntervalRec;

/* Line through point along direction; bounded == 1 makes it the segment point..point+direction. */
typedef struct LineRec {
    PointRec point;
    PointRec direction;
    int16_t bounded;
} LineRec;

typedef struct PlaneRec {
    PointRec point;
    PointRec normal;
} PlaneRec;

#endif
