/*
 * Draws report pages into a PDF through cairo. WritePdf asks FitOnPaper for the sheet size, scale
 * and margins, sets them once as the cairo transform, then walks the pages for each copy, DrawText
 * placing each text in page units. The vector overload wraps its pages in a walk and shares that
 * path. Cairo keeps the first error it meets, so the drawing calls go unchecked and the status is
 * read at the end.
 */
#include "host/print/pdf_writer.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <strings.h>

#include <algorithm>

namespace tavlo {
namespace {

constexpr double kPointsPerUnit = 72.0 / 1000.0;

// The installed stand-ins for the usual office typefaces.
const char* FaceOf(const std::string& typeface) {
  if (strcasecmp(typeface.c_str(), "Times New Roman") == 0) return "Liberation Serif";
  if (strcasecmp(typeface.c_str(), "Courier New") == 0) return "Liberation Mono";
  if (typeface.empty() || strcasecmp(typeface.c_str(), "Arial") == 0 ||
      strcasecmp(typeface.c_str(), "Helvetica") == 0) {
    return "Liberation Sans";
  }
  // Points into the caller's string, so the result is valid only while `typeface` lives unchanged.
  return typeface.c_str();
}

void DrawText(cairo_t* cr, const PageText& t) {
  const ReportFont& f = t.font;
  // The low 12 bits of the style hold the weight, the italic, underline and strike-out flags being
  // tested apart: 700 with underline gives bold.
  int weight = f.style & 0x0FFF;
  cairo_select_font_face(
      cr, FaceOf(f.typeface),
      (f.style & ReportFont::kItalic) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
      weight >= 600 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  // Points to thousandths of an inch: size 10 becomes 138.9 units, which the page scale of 0.072
  // turns back into 10 points.
  cairo_set_font_size(cr, f.size * 1000.0 / 72.0);
  cairo_set_source_rgb(cr, (f.color & 0xFF) / 255.0, ((f.color >> 8) & 0xFF) / 255.0,
                       ((f.color >> 16) & 0xFF) / 255.0);
  cairo_font_extents_t fe;
  // Both extents depend on the face and size selected above, and come in page units like t.x and
  // t.width.
  cairo_font_extents(cr, &fe);
  cairo_text_extents_t te;
  cairo_text_extents(cr, t.text.c_str(), &te);
  double x = t.x;
  if (t.align == ControlAlign::kRight) {
    x = t.x + t.width - te.x_advance;
  } else if (t.align == ControlAlign::kCenter) {
    x = t.x + (t.width - te.x_advance) / 2;
  }
  // Cairo places text by its baseline, while t.y is the top of the text.
  double baseline = t.y + fe.ascent;
  cairo_move_to(cr, x, baseline);
  cairo_show_text(cr, t.text.c_str());
  if (f.style & (ReportFont::kUnderline | ReportFont::kStrikeOut)) {
    // With both flags set, only the underline is drawn.
    double y =
        (f.style & ReportFont::kUnderline) ? baseline + fe.descent / 2 : baseline - fe.ascent / 3;
    cairo_set_line_width(cr, f.size * 1000.0 / 72.0 / 15);
    cairo_move_to(cr, x, y);
    cairo_rel_line_to(cr, te.x_advance, 0);
    cairo_stroke(cr);
  }
}

}  // namespace

PageFit FitOnPaper(int width, int height, const Paper* paper) {
  PageFit fit;
  fit.sheet_width = width * kPointsPerUnit;
  fit.sheet_height = height * kPointsPerUnit;
  fit.scale = kPointsPerUnit;
  if (paper == nullptr) return fit;
  double longer = std::max(paper->width, paper->height);
  double shorter = std::min(paper->width, paper->height);
  bool across = width > height;
  fit.sheet_width = across ? longer : shorter;
  fit.sheet_height = across ? shorter : longer;
  // The tighter side decides: 14000 x 11000 on 792 x 612 gives min(0.0566, 0.0556), so x is about
  // 6.5 and y is 0.
  fit.scale = std::min(fit.sheet_width / width, fit.sheet_height / height);
  fit.x = (fit.sheet_width - width * fit.scale) / 2;
  fit.y = (fit.sheet_height - height * fit.scale) / 2;
  return fit;
}

Status WritePdf(const std::string& path, const std::vector<PageImage>& pages, int width, int height,
                int copies, const Paper* paper) {
  return WritePdf(
      path,
      [&pages](const PageVisitor& visit) {
        for (const PageImage& page : pages) visit(page);
        return true;
      },
      width, height, copies, paper);
}

Status WritePdf(const std::string& path, const PageWalk& pages, int width, int height, int copies,
                const Paper* paper) {
  const PageFit fit = FitOnPaper(width, height, paper);
  cairo_surface_t* surface =
      cairo_pdf_surface_create(path.c_str(), fit.sheet_width, fit.sheet_height);
  cairo_t* cr = cairo_create(surface);
  // The texts stand where the page puts them, in its units; the sheet moves
  // and shrinks them together.
  cairo_translate(cr, fit.x, fit.y);
  cairo_scale(cr, fit.scale, fit.scale);
  bool read = true;
  for (int copy = 0; copy < copies && read; ++copy) {
    read = pages([cr](const PageImage& page) {
      for (const PageText& t : page.texts) DrawText(cr, t);
      cairo_show_page(cr);
    });
  }
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  // Finishing flushes the file, so a late write failure shows only on the surface.
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    return Status::Error(path + ": cannot be written: " + cairo_status_to_string(status));
  }
  if (!read) return Status::Error(path + ": cannot be written: the pages cannot be read back");
  return Status::Ok();
}

}  // namespace tavlo
