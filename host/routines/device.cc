/*
 * Copies the host's device request into SYF, with its flags as 1 or 0.
 */
#include "tavlo/host.h"
#include "tavlo/routines.h"

namespace tavlo {

void O_GETDEV() {
  Host& h = ThisHost();
  const DeviceRequest& d = h.device;
  Syf& syf = h.SYF;
  syf.DESTINO.Set(d.destination);
  // An empty PROCESO marks a cancelled request.
  syf.PROCESO.Set(d.cancelled ? "" : "TAVLO");
  syf.TMPFILE.Set(d.output);
  // Without a printer in the request, the host's current one is used.
  syf.GENPRINT.Set(d.printer.empty() ? h.printer.current : d.printer);
  syf.NCOPIAS = static_cast<Short>(d.copies);
  syf.SLCFONT = d.select_font ? 1 : 0;
  syf.TYPEFACE.Set(d.typeface);
  syf.FONTSIZE = d.font_size;
  syf.FONTCOLOR = d.font_color;
  syf.FONTSTYLE = d.font_style;
  syf.LANDSCAPE = d.landscape ? 1 : 0;
}

}  // namespace tavlo
