// The localizer of a series: the image its slices were planned on, which the overlays' localizer
// thumbnail shows with the line where the displayed slice cuts it.
#pragma once

class CIrc;
class CZVframe;
class SeriesItem;

// A rendering context showing the localizer of the series whose first frame is `first`, its pixels
// read; null when the study holds none. The localizer is the image the series' images reference
// (Referenced Image Sequence) when the study holds it, else an image typed LOCALIZER of another series
// of the study in the same frame of reference whose plane the series' plane cuts.
CIrc* ZVmakeLocalizerIrc(SeriesItem* series, CZVframe* first);
