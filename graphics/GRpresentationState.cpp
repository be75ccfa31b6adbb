/*
 * Builds annotations from stored graphic and text objects. The state-wide function hands its lists
 * one by one to the per-list function, which sets the current colour from the annotation's layer,
 * converts the points to image coordinates and has the manager create a shape at the first one.
 * The shape's own setters then complete it. The current colour is shared by the whole library, so
 * it is saved first and put back at the end.
 */
#include "GRpresentationState.h"

#include "DCODpresentationState.h"
#include "GRmanager.h"

namespace {

// Fractions are multiplied by the image size: (0.5, 0.25) in a 512 x 400 image becomes (256, 100).
// Other units are passed through unchanged.
GRpt toImage(const float* v, int32_t units, int32_t w, int32_t h) {
  if (units == DCOD_UNITS_DISPLAY) return {v[0] * double(w), v[1] * double(h)};
  return {v[0], v[1]};
}

}  // namespace

GRcolor GRlayerColor(const DCODpresentationState* state, const std::string& layer, GRcolor fallback) {
  const DCODgraphicLayer* l = state && !layer.empty() ? state->findLayer(layer.c_str()) : nullptr;
  if (!l) return fallback;
  // 65535 marks a value the layer does not give (an RGB of three 65535 is white either way); the
  // display takes the high byte of each 16-bit value.
  const bool rgb = l->rgb[0] != 0xFFFF || l->rgb[1] != 0xFFFF || l->rgb[2] != 0xFFFF;
  // RGB wins over grey, and red goes into the low byte: 65535, 32768, 0 gives 0x0080FF.
  if (rgb) return GRcolor(l->rgb[0] >> 8) | GRcolor(l->rgb[1] >> 8) << 8 | GRcolor(l->rgb[2] >> 8) << 16;
  if (l->grey != 0xFFFF) return GRcolor(l->grey >> 8) * 0x010101u;
  return fallback;
}

std::vector<CGRcore*> GRaddPresentationStateGraphics(CGRmanager* m, const DCODgraphicAnnotationList* list,
                                                     const GRframeIndexList& keys, int32_t w, int32_t h,
                                                     GRcolor color, const DCODpresentationState* state) {
  std::vector<CGRcore*> made;
  if (!m || !list || keys.empty()) return made;
  const GRcolor savedColor = GRgetCurrentColor();
  auto create = [&](int type, GRpt first) {
    CGRcore* c = m->CreateObject(type, keys, false, true, first.x, first.y);
    if (c) made.push_back(c);
    return c;
  };
  for (const DCODgraphicAnnotation* ann : *list) {
    // CreateObject has no colour parameter, so the layer's colour is passed through the current
    // colour.
    GRsetCurrentColor(GRlayerColor(state, ann->getLayerName(), color));
    for (const DCODgraphicObject* g : ann->graphicObjects()) {
      // points holds x, y pairs. Taking the smaller count keeps reads inside it: a pointCount of 5
      // with 8 numbers yields 4 points.
      const int n = std::min<int>(g->pointCount, static_cast<int>(g->points.size() / 2));
      if (n <= 0) continue;
      std::vector<GRpt> pts;
      for (int i = 0; i < n; ++i) pts.push_back(toImage(&g->points[2 * i], g->units, w, h));
      switch (g->type) {
        case DCOD_GRAPHIC_POINT:
          for (const GRpt& p : pts) create(GR_POINT, p);
          break;
        case DCOD_GRAPHIC_POLYLINE:
        case DCOD_GRAPHIC_INTERPOLATED: {
          const bool freehand = g->type == DCOD_GRAPHIC_INTERPOLATED;
          if (n == 1) {
            create(GR_POINT, pts[0]);
            break;
          }
          if (n == 2 && !freehand) {
            if (CGRcore* c = create(GR_LINE, pts[0])) c->SetPoint(1, pts[1]);
            break;
          }
          // A shape whose last point repeats its first is closed.
          const bool closed = n >= 4 && pts.front() == pts.back();
          // The closed type implies the last edge, so A, B, C, A becomes a polygon of A, B, C.
          if (closed) pts.pop_back();
          CGRcore* c = create(GRpolyTypeCode(freehand, !closed), pts[0]);
          auto* poly = dynamic_cast<CGRcorePoly*>(c);
          if (!poly) break;
          // Init already gave the shape two equal points, so the second is overwritten and the
          // rest are appended.
          poly->SetPoint(1, pts[1]);
          for (size_t i = 2; i < pts.size(); ++i) poly->AddPoint(pts[i]);
          if (closed && g->filled) poly->SetFilled(true);
          poly->EnableNotify();
          break;
        }
        case DCOD_GRAPHIC_CIRCLE: {
          if (n < 2) break;
          // Centre and a point on the circle: (50, 50) and (53, 54) give r = 5 and the box (45,
          // 45) to (55, 55).
          const double r = std::hypot(pts[1].x - pts[0].x, pts[1].y - pts[0].y);
          if (auto* e = dynamic_cast<CGRcoreEllipse*>(create(GR_ELLIPSE, {pts[0].x - r, pts[0].y - r}))) {
            e->SetPoint(1, {pts[0].x + r, pts[0].y + r});
            if (g->filled) e->SetFilled(true);
          }
          break;
        }
        case DCOD_GRAPHIC_ELLIPSE: {
          if (n < 4) break;
          if (auto* e = dynamic_cast<CGRcoreEllipse*>(create(GR_ELLIPSE, pts[0]))) {
            const GRpt axis[4] = {pts[0], pts[1], pts[2], pts[3]};
            e->SetAxisPoints(axis);
            if (g->filled) e->SetFilled(true);
          }
          break;
        }
        default: break;
      }
    }
    for (const DCODtextObject* t : ann->textObjects()) {
      const bool box = t->boundingBoxUnits != DCOD_UNITS_NONE;
      const GRpt at = box ? toImage(t->boxTopLeft, t->boundingBoxUnits, w, h)
                          : toImage(t->anchorPoint, t->anchorPointUnits, w, h);
      auto* text = dynamic_cast<CGRcoreText*>(create(GR_TEXT, at));
      if (!text) continue;
      text->Data().textFlags = 1;  // fitted to its text, not editable
      text->SetText(t->text);
    }
  }
  GRsetCurrentColor(savedColor);
  // SetAxisPoints, for one, sends no notification, so the shapes are refreshed once their geometry
  // is complete.
  for (CGRcore* c : made) c->RefreshOtherUis(nullptr);
  return made;
}

std::vector<CGRcore*> GRaddPresentationState(CGRmanager* m, const DCODpresentationState* state,
                                             const GRframeIndexList& keys, int32_t w, int32_t h, GRcolor color) {
  std::vector<CGRcore*> made;
  if (!state || !state->annotations()) return made;
  // The map key is not used as a filter: each list goes onto the frames in keys.
  for (const auto& [key, list] : *state->annotations()) {
    auto part = GRaddPresentationStateGraphics(m, list, keys, w, h, color, state);
    made.insert(made.end(), part.begin(), part.end());
  }
  return made;
}
