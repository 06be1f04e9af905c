// Writes the sample's wide-gamut monitor profile data/color/KPWIDE.ICC (an ICC v2
// matrix/TRC display profile: D65 white, wide-gamut primaries, gamma 2.2):
//   cc scripts/sample_profile.c -llcms2 -o /tmp/sample_profile && /tmp/sample_profile data/color/KPWIDE.ICC
// and, with "printer" after the path, the same profile as an output (printer)
// profile, data/color/KPPRINT.ICC, which the colour profile page refuses:
//   /tmp/sample_profile data/color/KPPRINT.ICC printer
#include <string.h>
#include <lcms2.h>
#include <stdio.h>
int main(int argc, char** argv) {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  /* Wide-gamut primaries (those of the 1998 wide RGB space), gamma 2.2. */
  cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* gamma = cmsBuildGamma(NULL, 2.2);
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsSetProfileVersion(p, 2.1);
  const int printer = argc > 2 && strcmp(argv[2], "printer") == 0;
  cmsSetDeviceClass(p, printer ? cmsSigOutputClass : cmsSigDisplayClass);
  cmsMLU* d = cmsMLUalloc(NULL, 1);
  cmsMLUsetASCII(d, "en", "US", printer ? "KP sample printer RGB" : "KP sample wide-gamut monitor");
  cmsWriteTag(p, cmsSigProfileDescriptionTag, d);
  cmsWriteTag(p, cmsSigCopyrightTag, d);
  if (argc < 2 || !cmsSaveProfileToFile(p, argv[1])) return 1;
  cmsCloseProfile(p);
  return 0;
}
