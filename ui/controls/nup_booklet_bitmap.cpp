/*
 * Picks the number of the bitmap that shows the current page layout of a print settings dialog.
 * GetBitmapNumber reads options by name through the data manager and follows one of three paths.
 * Single features become letters of a text key that is looked up in a map. Booklets with several
 * pages a side become a computed index into a flat array. Two fixed pictures cover folded sheets.
 * The constructor fills the maps from the constant tables, so lookups depend on it having run.
 * Unreadable options do not stop the process: they fall to a default letter or position, and 0
 * stands for no picture.
 */
#include "ui/controls/nup_booklet_bitmap.h"

#include <array>
#include <string>
#include <utility>

#include "compat/windows.h"
#include "framework/platform/data_mgr.h"
#include "framework/platform/text_conv.h"

namespace sheetui {

namespace {

// The layout keys in key order: booklet keys (bitmaps 40028 to 40283) and
// N-up keys (40300 to 40723).
constexpr PictureKey kLayoutPictures[] = {
    {"C1LNNN", 40302}, {"C1LNNR", 40303}, {"C1PNNN", 40300}, {"C1PNNR", 40301},
    {"C2LNBN", 40314}, {"C2LNBR", 40315}, {"C2LNNN", 40312}, {"C2LNNR", 40313},
    {"C2LRBN", 40318}, {"C2LRBR", 40319}, {"C2LRNN", 40316}, {"C2LRNR", 40317},
    {"C2PNBN", 40306}, {"C2PNBR", 40307}, {"C2PNNN", 40304}, {"C2PNNR", 40305},
    {"C2PRBN", 40310}, {"C2PRBR", 40311}, {"C2PRNN", 40308}, {"C2PRNR", 40309},
    {"C4LCBN", 40342}, {"C4LCBR", 40343}, {"C4LCNN", 40340}, {"C4LCNR", 40341},
    {"C4LNBN", 40338}, {"C4LNBR", 40339}, {"C4LNNN", 40336}, {"C4LNNR", 40337},
    {"C4LQBN", 40350}, {"C4LQBR", 40351}, {"C4LQNN", 40348}, {"C4LQNR", 40349},
    {"C4LRBN", 40346}, {"C4LRBR", 40347}, {"C4LRNN", 40344}, {"C4LRNR", 40345},
    {"C4PCBN", 40326}, {"C4PCBR", 40327}, {"C4PCNN", 40324}, {"C4PCNR", 40325},
    {"C4PNBN", 40322}, {"C4PNBR", 40323}, {"C4PNNN", 40320}, {"C4PNNR", 40321},
    {"C4PQBN", 40334}, {"C4PQBR", 40335}, {"C4PQNN", 40332}, {"C4PQNR", 40333},
    {"C4PRBN", 40330}, {"C4PRBR", 40331}, {"C4PRNN", 40328}, {"C4PRNR", 40329},
    {"C6LCBN", 40374}, {"C6LCBR", 40375}, {"C6LCNN", 40372}, {"C6LCNR", 40373},
    {"C6LNBN", 40370}, {"C6LNBR", 40371}, {"C6LNNN", 40368}, {"C6LNNR", 40369},
    {"C6LQBN", 40382}, {"C6LQBR", 40383}, {"C6LQNN", 40380}, {"C6LQNR", 40381},
    {"C6LRBN", 40378}, {"C6LRBR", 40379}, {"C6LRNN", 40376}, {"C6LRNR", 40377},
    {"C6PCBN", 40358}, {"C6PCBR", 40359}, {"C6PCNN", 40356}, {"C6PCNR", 40357},
    {"C6PNBN", 40354}, {"C6PNBR", 40355}, {"C6PNNN", 40352}, {"C6PNNR", 40353},
    {"C6PQBN", 40366}, {"C6PQBR", 40367}, {"C6PQNN", 40364}, {"C6PQNR", 40365},
    {"C6PRBN", 40362}, {"C6PRBR", 40363}, {"C6PRNN", 40360}, {"C6PRNR", 40361},
    {"C8LCBN", 40406}, {"C8LCBR", 40407}, {"C8LCNN", 40404}, {"C8LCNR", 40405},
    {"C8LNBN", 40402}, {"C8LNBR", 40403}, {"C8LNNN", 40400}, {"C8LNNR", 40401},
    {"C8LQBN", 40414}, {"C8LQBR", 40415}, {"C8LQNN", 40412}, {"C8LQNR", 40413},
    {"C8LRBN", 40410}, {"C8LRBR", 40411}, {"C8LRNN", 40408}, {"C8LRNR", 40409},
    {"C8PCBN", 40390}, {"C8PCBR", 40391}, {"C8PCNN", 40388}, {"C8PCNR", 40389},
    {"C8PNBN", 40386}, {"C8PNBR", 40387}, {"C8PNNN", 40384}, {"C8PNNR", 40385},
    {"C8PQBN", 40398}, {"C8PQBR", 40399}, {"C8PQNN", 40396}, {"C8PQNR", 40397},
    {"C8PRBN", 40394}, {"C8PRBR", 40395}, {"C8PRNN", 40392}, {"C8PRNR", 40393},
    {"C9LCBN", 40438}, {"C9LCBR", 40439}, {"C9LCNN", 40436}, {"C9LCNR", 40437},
    {"C9LNBN", 40434}, {"C9LNBR", 40435}, {"C9LNNN", 40432}, {"C9LNNR", 40433},
    {"C9LQBN", 40446}, {"C9LQBR", 40447}, {"C9LQNN", 40444}, {"C9LQNR", 40445},
    {"C9LRBN", 40442}, {"C9LRBR", 40443}, {"C9LRNN", 40440}, {"C9LRNR", 40441},
    {"C9PCBN", 40422}, {"C9PCBR", 40423}, {"C9PCNN", 40420}, {"C9PCNR", 40421},
    {"C9PNBN", 40418}, {"C9PNBR", 40419}, {"C9PNNN", 40416}, {"C9PNNR", 40417},
    {"C9PQBN", 40430}, {"C9PQBR", 40431}, {"C9PQNN", 40428}, {"C9PQNR", 40429},
    {"C9PRBN", 40426}, {"C9PRBR", 40427}, {"C9PRNN", 40424}, {"C9PRNR", 40425},
    {"CALCBN", 40470}, {"CALCBR", 40471}, {"CALCNN", 40468}, {"CALCNR", 40469},
    {"CALNBN", 40466}, {"CALNBR", 40467}, {"CALNNN", 40464}, {"CALNNR", 40465},
    {"CALQBN", 40478}, {"CALQBR", 40479}, {"CALQNN", 40476}, {"CALQNR", 40477},
    {"CALRBN", 40474}, {"CALRBR", 40475}, {"CALRNN", 40472}, {"CALRNR", 40473},
    {"CAPCBN", 40454}, {"CAPCBR", 40455}, {"CAPCNN", 40452}, {"CAPCNR", 40453},
    {"CAPNBN", 40450}, {"CAPNBR", 40451}, {"CAPNNN", 40448}, {"CAPNNR", 40449},
    {"CAPQBN", 40462}, {"CAPQBR", 40463}, {"CAPQNN", 40460}, {"CAPQNR", 40461},
    {"CAPRBN", 40458}, {"CAPRBR", 40459}, {"CAPRNN", 40456}, {"CAPRNR", 40457},
    {"CBLLCHN", 40096}, {"CBLLCHNB", 40097}, {"CBLLCHR", 40098}, {"CBLLCHRB", 40099},
    {"CBLLCNN", 40092}, {"CBLLCNNB", 40093}, {"CBLLCNR", 40094}, {"CBLLCNRB", 40095},
    {"CBLLSHN", 40104}, {"CBLLSHNB", 40105}, {"CBLLSHR", 40106}, {"CBLLSHRB", 40107},
    {"CBLLSNN", 40100}, {"CBLLSNNB", 40101}, {"CBLLSNR", 40102}, {"CBLLSNRB", 40103},
    {"CBLRCHN", 40112}, {"CBLRCHNB", 40113}, {"CBLRCHR", 40114}, {"CBLRCHRB", 40115},
    {"CBLRCNN", 40108}, {"CBLRCNNB", 40109}, {"CBLRCNR", 40110}, {"CBLRCNRB", 40111},
    {"CBLRSHN", 40120}, {"CBLRSHNB", 40121}, {"CBLRSHR", 40122}, {"CBLRSHRB", 40123},
    {"CBLRSNN", 40116}, {"CBLRSNNB", 40117}, {"CBLRSNR", 40118}, {"CBLRSNRB", 40119},
    {"CBPLCHN", 40032}, {"CBPLCHNB", 40033}, {"CBPLCHR", 40034}, {"CBPLCHRB", 40035},
    {"CBPLCNN", 40028}, {"CBPLCNNB", 40029}, {"CBPLCNR", 40030}, {"CBPLCNRB", 40031},
    {"CBPLSHN", 40040}, {"CBPLSHNB", 40041}, {"CBPLSHR", 40042}, {"CBPLSHRB", 40043},
    {"CBPLSNN", 40036}, {"CBPLSNNB", 40037}, {"CBPLSNR", 40038}, {"CBPLSNRB", 40039},
    {"CBPRCHN", 40048}, {"CBPRCHNB", 40049}, {"CBPRCHR", 40050}, {"CBPRCHRB", 40051},
    {"CBPRCNN", 40044}, {"CBPRCNNB", 40045}, {"CBPRCNR", 40046}, {"CBPRCNRB", 40047},
    {"CBPRSHN", 40056}, {"CBPRSHNB", 40057}, {"CBPRSHR", 40058}, {"CBPRSHRB", 40059},
    {"CBPRSNN", 40052}, {"CBPRSNNB", 40053}, {"CBPRSNR", 40054}, {"CBPRSNRB", 40055},
    {"CCLCBN", 40502}, {"CCLCBR", 40503}, {"CCLCNN", 40500}, {"CCLCNR", 40501},
    {"CCLNBN", 40498}, {"CCLNBR", 40499}, {"CCLNNN", 40496}, {"CCLNNR", 40497},
    {"CCLQBN", 40510}, {"CCLQBR", 40511}, {"CCLQNN", 40508}, {"CCLQNR", 40509},
    {"CCLRBN", 40506}, {"CCLRBR", 40507}, {"CCLRNN", 40504}, {"CCLRNR", 40505},
    {"CCPCBN", 40486}, {"CCPCBR", 40487}, {"CCPCNN", 40484}, {"CCPCNR", 40485},
    {"CCPNBN", 40482}, {"CCPNBR", 40483}, {"CCPNNN", 40480}, {"CCPNNR", 40481},
    {"CCPQBN", 40494}, {"CCPQBR", 40495}, {"CCPQNN", 40492}, {"CCPQNR", 40493},
    {"CCPRBN", 40490}, {"CCPRBR", 40491}, {"CCPRNN", 40488}, {"CCPRNR", 40489},
    {"CHLLCHN", 40128}, {"CHLLCHNB", 40129}, {"CHLLCHR", 40130}, {"CHLLCHRB", 40131},
    {"CHLLCNN", 40124}, {"CHLLCNNB", 40125}, {"CHLLCNR", 40126}, {"CHLLCNRB", 40127},
    {"CHLLSHN", 40136}, {"CHLLSHNB", 40137}, {"CHLLSHR", 40138}, {"CHLLSHRB", 40139},
    {"CHLLSNN", 40132}, {"CHLLSNNB", 40133}, {"CHLLSNR", 40134}, {"CHLLSNRB", 40135},
    {"CHLRCHN", 40144}, {"CHLRCHNB", 40145}, {"CHLRCHR", 40146}, {"CHLRCHRB", 40147},
    {"CHLRCNN", 40140}, {"CHLRCNNB", 40141}, {"CHLRCNR", 40142}, {"CHLRCNRB", 40143},
    {"CHLRSHN", 40152}, {"CHLRSHNB", 40153}, {"CHLRSHR", 40154}, {"CHLRSHRB", 40155},
    {"CHLRSNN", 40148}, {"CHLRSNNB", 40149}, {"CHLRSNR", 40150}, {"CHLRSNRB", 40151},
    {"CHPLCHN", 40064}, {"CHPLCHNB", 40065}, {"CHPLCHR", 40066}, {"CHPLCHRB", 40067},
    {"CHPLCNN", 40060}, {"CHPLCNNB", 40061}, {"CHPLCNR", 40062}, {"CHPLCNRB", 40063},
    {"CHPLSHN", 40072}, {"CHPLSHNB", 40073}, {"CHPLSHR", 40074}, {"CHPLSHRB", 40075},
    {"CHPLSNN", 40068}, {"CHPLSNNB", 40069}, {"CHPLSNR", 40070}, {"CHPLSNRB", 40071},
    {"CHPRCHN", 40080}, {"CHPRCHNB", 40081}, {"CHPRCHR", 40082}, {"CHPRCHRB", 40083},
    {"CHPRCNN", 40076}, {"CHPRCNNB", 40077}, {"CHPRCNR", 40078}, {"CHPRCNRB", 40079},
    {"CHPRSHN", 40088}, {"CHPRSHNB", 40089}, {"CHPRSHR", 40090}, {"CHPRSHRB", 40091},
    {"CHPRSNN", 40084}, {"CHPRSNNB", 40085}, {"CHPRSNR", 40086}, {"CHPRSNRB", 40087},
    {"M1LNNN", 40514}, {"M1LNNR", 40515}, {"M1PNNN", 40512}, {"M1PNNR", 40513},
    {"M2LNBN", 40526}, {"M2LNBR", 40527}, {"M2LNNN", 40524}, {"M2LNNR", 40525},
    {"M2LRBN", 40530}, {"M2LRBR", 40531}, {"M2LRNN", 40528}, {"M2LRNR", 40529},
    {"M2PNBN", 40518}, {"M2PNBR", 40519}, {"M2PNNN", 40516}, {"M2PNNR", 40517},
    {"M2PRBN", 40522}, {"M2PRBR", 40523}, {"M2PRNN", 40520}, {"M2PRNR", 40521},
    {"M4LCBN", 40554}, {"M4LCBR", 40555}, {"M4LCNN", 40552}, {"M4LCNR", 40553},
    {"M4LNBN", 40550}, {"M4LNBR", 40551}, {"M4LNNN", 40548}, {"M4LNNR", 40549},
    {"M4LQBN", 40562}, {"M4LQBR", 40563}, {"M4LQNN", 40560}, {"M4LQNR", 40561},
    {"M4LRBN", 40558}, {"M4LRBR", 40559}, {"M4LRNN", 40556}, {"M4LRNR", 40557},
    {"M4PCBN", 40538}, {"M4PCBR", 40539}, {"M4PCNN", 40536}, {"M4PCNR", 40537},
    {"M4PNBN", 40534}, {"M4PNBR", 40535}, {"M4PNNN", 40532}, {"M4PNNR", 40533},
    {"M4PQBN", 40546}, {"M4PQBR", 40547}, {"M4PQNN", 40544}, {"M4PQNR", 40545},
    {"M4PRBN", 40542}, {"M4PRBR", 40543}, {"M4PRNN", 40540}, {"M4PRNR", 40541},
    {"M6LCBN", 40586}, {"M6LCBR", 40587}, {"M6LCNN", 40584}, {"M6LCNR", 40585},
    {"M6LNBN", 40582}, {"M6LNBR", 40583}, {"M6LNNN", 40580}, {"M6LNNR", 40581},
    {"M6LQBN", 40594}, {"M6LQBR", 40595}, {"M6LQNN", 40592}, {"M6LQNR", 40593},
    {"M6LRBN", 40590}, {"M6LRBR", 40591}, {"M6LRNN", 40588}, {"M6LRNR", 40589},
    {"M6PCBN", 40570}, {"M6PCBR", 40571}, {"M6PCNN", 40568}, {"M6PCNR", 40569},
    {"M6PNBN", 40566}, {"M6PNBR", 40567}, {"M6PNNN", 40564}, {"M6PNNR", 40565},
    {"M6PQBN", 40578}, {"M6PQBR", 40579}, {"M6PQNN", 40576}, {"M6PQNR", 40577},
    {"M6PRBN", 40574}, {"M6PRBR", 40575}, {"M6PRNN", 40572}, {"M6PRNR", 40573},
    {"M8LCBN", 40618}, {"M8LCBR", 40619}, {"M8LCNN", 40616}, {"M8LCNR", 40617},
    {"M8LNBN", 40614}, {"M8LNBR", 40615}, {"M8LNNN", 40612}, {"M8LNNR", 40613},
    {"M8LQBN", 40626}, {"M8LQBR", 40627}, {"M8LQNN", 40624}, {"M8LQNR", 40625},
    {"M8LRBN", 40622}, {"M8LRBR", 40623}, {"M8LRNN", 40620}, {"M8LRNR", 40621},
    {"M8PCBN", 40602}, {"M8PCBR", 40603}, {"M8PCNN", 40600}, {"M8PCNR", 40601},
    {"M8PNBN", 40598}, {"M8PNBR", 40599}, {"M8PNNN", 40596}, {"M8PNNR", 40597},
    {"M8PQBN", 40610}, {"M8PQBR", 40611}, {"M8PQNN", 40608}, {"M8PQNR", 40609},
    {"M8PRBN", 40606}, {"M8PRBR", 40607}, {"M8PRNN", 40604}, {"M8PRNR", 40605},
    {"M9LCBN", 40650}, {"M9LCBR", 40651}, {"M9LCNN", 40648}, {"M9LCNR", 40649},
    {"M9LNBN", 40646}, {"M9LNBR", 40647}, {"M9LNNN", 40644}, {"M9LNNR", 40645},
    {"M9LQBN", 40658}, {"M9LQBR", 40659}, {"M9LQNN", 40656}, {"M9LQNR", 40657},
    {"M9LRBN", 40654}, {"M9LRBR", 40655}, {"M9LRNN", 40652}, {"M9LRNR", 40653},
    {"M9PCBN", 40634}, {"M9PCBR", 40635}, {"M9PCNN", 40632}, {"M9PCNR", 40633},
    {"M9PNBN", 40630}, {"M9PNBR", 40631}, {"M9PNNN", 40628}, {"M9PNNR", 40629},
    {"M9PQBN", 40642}, {"M9PQBR", 40643}, {"M9PQNN", 40640}, {"M9PQNR", 40641},
    {"M9PRBN", 40638}, {"M9PRBR", 40639}, {"M9PRNN", 40636}, {"M9PRNR", 40637},
    {"MALCBN", 40682}, {"MALCBR", 40683}, {"MALCNN", 40680}, {"MALCNR", 40681},
    {"MALNBN", 40678}, {"MALNBR", 40679}, {"MALNNN", 40676}, {"MALNNR", 40677},
    {"MALQBN", 40690}, {"MALQBR", 40691}, {"MALQNN", 40688}, {"MALQNR", 40689},
    {"MALRBN", 40686}, {"MALRBR", 40687}, {"MALRNN", 40684}, {"MALRNR", 40685},
    {"MAPCBN", 40666}, {"MAPCBR", 40667}, {"MAPCNN", 40664}, {"MAPCNR", 40665},
    {"MAPNBN", 40662}, {"MAPNBR", 40663}, {"MAPNNN", 40660}, {"MAPNNR", 40661},
    {"MAPQBN", 40674}, {"MAPQBR", 40675}, {"MAPQNN", 40672}, {"MAPQNR", 40673},
    {"MAPRBN", 40670}, {"MAPRBR", 40671}, {"MAPRNN", 40668}, {"MAPRNR", 40669},
    {"MBLLCHN", 40224}, {"MBLLCHNB", 40225}, {"MBLLCHR", 40226}, {"MBLLCHRB", 40227},
    {"MBLLCNN", 40220}, {"MBLLCNNB", 40221}, {"MBLLCNR", 40222}, {"MBLLCNRB", 40223},
    {"MBLLSHN", 40232}, {"MBLLSHNB", 40233}, {"MBLLSHR", 40234}, {"MBLLSHRB", 40235},
    {"MBLLSNN", 40228}, {"MBLLSNNB", 40229}, {"MBLLSNR", 40230}, {"MBLLSNRB", 40231},
    {"MBLRCHN", 40240}, {"MBLRCHNB", 40241}, {"MBLRCHR", 40242}, {"MBLRCHRB", 40243},
    {"MBLRCNN", 40236}, {"MBLRCNNB", 40237}, {"MBLRCNR", 40238}, {"MBLRCNRB", 40239},
    {"MBLRSHN", 40248}, {"MBLRSHNB", 40249}, {"MBLRSHR", 40250}, {"MBLRSHRB", 40251},
    {"MBLRSNN", 40244}, {"MBLRSNNB", 40245}, {"MBLRSNR", 40246}, {"MBLRSNRB", 40247},
    {"MBPLCHN", 40160}, {"MBPLCHNB", 40161}, {"MBPLCHR", 40162}, {"MBPLCHRB", 40163},
    {"MBPLCNN", 40156}, {"MBPLCNNB", 40157}, {"MBPLCNR", 40158}, {"MBPLCNRB", 40159},
    {"MBPLSHN", 40168}, {"MBPLSHNB", 40169}, {"MBPLSHR", 40170}, {"MBPLSHRB", 40171},
    {"MBPLSNN", 40164}, {"MBPLSNNB", 40165}, {"MBPLSNR", 40166}, {"MBPLSNRB", 40167},
    {"MBPRCHN", 40176}, {"MBPRCHNB", 40177}, {"MBPRCHR", 40178}, {"MBPRCHRB", 40179},
    {"MBPRCNN", 40172}, {"MBPRCNNB", 40173}, {"MBPRCNR", 40174}, {"MBPRCNRB", 40175},
    {"MBPRSHN", 40184}, {"MBPRSHNB", 40185}, {"MBPRSHR", 40186}, {"MBPRSHRB", 40187},
    {"MBPRSNN", 40180}, {"MBPRSNNB", 40181}, {"MBPRSNR", 40182}, {"MBPRSNRB", 40183},
    {"MCLCBN", 40714}, {"MCLCBR", 40715}, {"MCLCNN", 40712}, {"MCLCNR", 40713},
    {"MCLNBN", 40710}, {"MCLNBR", 40711}, {"MCLNNN", 40708}, {"MCLNNR", 40709},
    {"MCLQBN", 40722}, {"MCLQBR", 40723}, {"MCLQNN", 40720}, {"MCLQNR", 40721},
    {"MCLRBN", 40718}, {"MCLRBR", 40719}, {"MCLRNN", 40716}, {"MCLRNR", 40717},
    {"MCPCBN", 40698}, {"MCPCBR", 40699}, {"MCPCNN", 40696}, {"MCPCNR", 40697},
    {"MCPNBN", 40694}, {"MCPNBR", 40695}, {"MCPNNN", 40692}, {"MCPNNR", 40693},
    {"MCPQBN", 40706}, {"MCPQBR", 40707}, {"MCPQNN", 40704}, {"MCPQNR", 40705},
    {"MCPRBN", 40702}, {"MCPRBR", 40703}, {"MCPRNN", 40700}, {"MCPRNR", 40701},
    {"MHLLCHN", 40256}, {"MHLLCHNB", 40257}, {"MHLLCHR", 40258}, {"MHLLCHRB", 40259},
    {"MHLLCNN", 40252}, {"MHLLCNNB", 40253}, {"MHLLCNR", 40254}, {"MHLLCNRB", 40255},
    {"MHLLSHN", 40264}, {"MHLLSHNB", 40265}, {"MHLLSHR", 40266}, {"MHLLSHRB", 40267},
    {"MHLLSNN", 40260}, {"MHLLSNNB", 40261}, {"MHLLSNR", 40262}, {"MHLLSNRB", 40263},
    {"MHLRCHN", 40272}, {"MHLRCHNB", 40273}, {"MHLRCHR", 40274}, {"MHLRCHRB", 40275},
    {"MHLRCNN", 40268}, {"MHLRCNNB", 40269}, {"MHLRCNR", 40270}, {"MHLRCNRB", 40271},
    {"MHLRSHN", 40280}, {"MHLRSHNB", 40281}, {"MHLRSHR", 40282}, {"MHLRSHRB", 40283},
    {"MHLRSNN", 40276}, {"MHLRSNNB", 40277}, {"MHLRSNR", 40278}, {"MHLRSNRB", 40279},
    {"MHPLCHN", 40192}, {"MHPLCHNB", 40193}, {"MHPLCHR", 40194}, {"MHPLCHRB", 40195},
    {"MHPLCNN", 40188}, {"MHPLCNNB", 40189}, {"MHPLCNR", 40190}, {"MHPLCNRB", 40191},
    {"MHPLSHN", 40200}, {"MHPLSHNB", 40201}, {"MHPLSHR", 40202}, {"MHPLSHRB", 40203},
    {"MHPLSNN", 40196}, {"MHPLSNNB", 40197}, {"MHPLSNR", 40198}, {"MHPLSNRB", 40199},
    {"MHPRCHN", 40208}, {"MHPRCHNB", 40209}, {"MHPRCHR", 40210}, {"MHPRCHRB", 40211},
    {"MHPRCNN", 40204}, {"MHPRCNNB", 40205}, {"MHPRCNR", 40206}, {"MHPRCNRB", 40207},
    {"MHPRSHN", 40216}, {"MHPRSHNB", 40217}, {"MHPRSHR", 40218}, {"MHPRSHRB", 40219},
    {"MHPRSNN", 40212}, {"MHPRSNNB", 40213}, {"MHPRSNR", 40214}, {"MHPRSNRB", 40215},
};

// The poster keys in key order (bitmaps 21000 to 21079).
constexpr PictureKey kPosterPictures[] = {
    {"CPL12CN", 21034}, {"CPL12CR", 21035}, {"CPL12NN", 21032}, {"CPL12NR", 21033},
    {"CPL13NN", 21036}, {"CPL13NR", 21037}, {"CPL14NN", 21038}, {"CPL14NR", 21039},
    {"CPL2CN", 21022}, {"CPL2CR", 21023}, {"CPL2NN", 21020}, {"CPL2NR", 21021},
    {"CPL3CN", 21026}, {"CPL3CR", 21027}, {"CPL3NN", 21024}, {"CPL3NR", 21025},
    {"CPL4CN", 21030}, {"CPL4CR", 21031}, {"CPL4NN", 21028}, {"CPL4NR", 21029},
    {"CPP12CN", 21014}, {"CPP12CR", 21015}, {"CPP12NN", 21012}, {"CPP12NR", 21013},
    {"CPP13NN", 21016}, {"CPP13NR", 21017}, {"CPP14NN", 21018}, {"CPP14NR", 21019},
    {"CPP2CN", 21002}, {"CPP2CR", 21003}, {"CPP2NN", 21000}, {"CPP2NR", 21001},
    {"CPP3CN", 21006}, {"CPP3CR", 21007}, {"CPP3NN", 21004}, {"CPP3NR", 21005},
    {"CPP4CN", 21010}, {"CPP4CR", 21011}, {"CPP4NN", 21008}, {"CPP4NR", 21009},
    {"MBL12CN", 21074}, {"MBL12CR", 21075}, {"MBL12NN", 21072}, {"MBL12NR", 21073},
    {"MBL13NN", 21076}, {"MBL13NR", 21077}, {"MBL14NN", 21078}, {"MBL14NR", 21079},
    {"MBL2CN", 21062}, {"MBL2CR", 21063}, {"MBL2NN", 21060}, {"MBL2NR", 21061},
    {"MBL3CN", 21066}, {"MBL3CR", 21067}, {"MBL3NN", 21064}, {"MBL3NR", 21065},
    {"MBL4CN", 21070}, {"MBL4CR", 21071}, {"MBL4NN", 21068}, {"MBL4NR", 21069},
    {"MBP12CN", 21054}, {"MBP12CR", 21055}, {"MBP12NN", 21052}, {"MBP12NR", 21053},
    {"MBP13NN", 21056}, {"MBP13NR", 21057}, {"MBP14NN", 21058}, {"MBP14NR", 21059},
    {"MBP2CN", 21042}, {"MBP2CR", 21043}, {"MBP2NN", 21040}, {"MBP2NR", 21041},
    {"MBP3CN", 21046}, {"MBP3CR", 21047}, {"MBP3NN", 21044}, {"MBP3NR", 21045},
    {"MBP4CN", 21050}, {"MBP4CR", 21051}, {"MBP4NN", 21048}, {"MBP4NR", 21049},
};

// The booklets of several pages a side, by BookletNupIndex: two pages a
// side in a vertical order have no picture.
constexpr int32_t kBookletNupPictures[] = {
    14000, 14001, 14002, 14003, 14004, 14005, 14006, 14007, 14008, 14009, 14010, 14011,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    14012, 14013, 14014, 14015, 14016, 14017, 14018, 14019, 14020, 14021, 14022, 14023,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    14024, 14025, 14026, 14027, 14028, 14029, 14030, 14031, 14032, 14033, 14034, 14035,
    14036, 14037, 14038, 14039, 14040, 14041, 14042, 14043, 14044, 14045, 14046, 14047,
    14048, 14049, 14050, 14051, 14052, 14053, 14054, 14055, 14056, 14057, 14058, 14059,
    14060, 14061, 14062, 14063, 14064, 14065, 14066, 14067, 14068, 14069, 14070, 14071,
    14072, 14073, 14074, 14075, 14076, 14077, 14078, 14079, 14080, 14081, 14082, 14083,
    14084, 14085, 14086, 14087, 14088, 14089, 14090, 14091, 14092, 14093, 14094, 14095,
    14096, 14097, 14098, 14099, 14100, 14101, 14102, 14103, 14104, 14105, 14106, 14107,
    14108, 14109, 14110, 14111, 14112, 14113, 14114, 14115, 14116, 14117, 14118, 14119,
    14120, 14121, 14122, 14123, 14124, 14125, 14126, 14127, 14128, 14129, 14130, 14131,
    14132, 14133, 14134, 14135, 14136, 14137, 14138, 14139, 14140, 14141, 14142, 14143,
    14144, 14145, 14146, 14147, 14148, 14149, 14150, 14151, 14152, 14153, 14154, 14155,
    14156, 14157, 14158, 14159, 14160, 14161, 14162, 14163, 14164, 14165, 14166, 14167,
};

// The arrays take their size from their initialisers, so a lost row would still compile without
// this check. 680 is 256 booklet keys plus 424 N-up keys. 192 is 4 counts * 4 orders * 2
// orientations * 3 finishings * 2 outline states, the full range of BookletNupIndex. Only the
// sizes are checked: swapped or repeated entries pass.
static_assert(std::size(kLayoutPictures) == 680 && std::size(kPosterPictures) == 80 &&
              std::size(kBookletNupPictures) == 192);

// The position of `option` in `list`; 0 when it is not there.
template <size_t N>
size_t IndexIn(const std::array<const char*, N>& list, const std::string& option) {
  // Falling back to 0 keeps the result a valid position, but the caller can't tell a missing
  // option from the first one. BookletNupIndex relies on this to stay inside its table.
  for (size_t i = 0; i < N; ++i) {
    // The comparison is of the characters, since option is a std::string, and it is exact and
    // case-sensitive.
    if (option == list[i]) return i;
  }
  return 0;
}

// The order of the names in these five lists is part of the layout of kBookletNupPictures.
// Reordering a list picks wrong pictures, and changing its length also needs new multipliers in
// BookletNupIndex and a new table. One step in this list moves the index by 48.
constexpr std::array<const char*, 4> kNupCounts = {"2Up", "4Up", "6Up", "8Up"};
// One step moves the index by 12, which is one row of kBookletNupPictures. The two Vert orders at
// positions 1 and 3 therefore land on the zero rows when the count is 2Up.
constexpr std::array<const char*, 4> kImageOrders = {"Regular_Horz", "Regular_Vert", "Converse_Horz", "Converse_Vert"};
// Landscape adds 6 to the index, so each row of the table holds six portrait pictures followed by
// six landscape ones.
constexpr std::array<const char*, 2> kOrientations = {"Portrait", "Landscape"};
// One step moves the index by 2. FoldAndStaple comes before Fold here, so with 2Up, Regular_Horz,
// Portrait and no outlines the three finishings give 14000, 14002 and 14004.
constexpr std::array<const char*, 3> kFinishings = {"Off", "FoldAndStaple", "Fold"};
// This is the fastest changing part of the index: the picture with outlines directly follows the
// one without.
constexpr std::array<const char*, 2> kOutlines = {"Off", "On"};

// The count letter of a MultipleUp option; 0 for one it has none for.
char CountLetter(const std::string& option) {
  // Each count takes exactly one character, with A and C for the two counts of two digits, so an
  // N-up key stays six characters long. None counts as one page and gets '1'.
  static constexpr std::pair<const char*, char> kLetters[] = {
      {"None", '1'}, {"2Up", '2'}, {"4Up", '4'},  {"6Up", '6'},
      {"8Up", '8'},  {"9Up", '9'}, {"16Up", 'A'}, {"32Up", 'C'},
  };
  // A 0 result is not a letter. ComposeNupKey tests for it and adds nothing to the key.
  for (const auto& [name, letter] : kLetters) {
    if (option == name) return letter;
  }
  return 0;
}

// Turns a PosterMode option into the tile part of a poster key. A square tiling is written with
// one digit and a single row or column with two, so poster keys are six or seven characters long.
const char* TileLetters(const std::string& option) {
  static constexpr std::pair<const char*, const char*> kTiles[] = {
      {"1x2", "12"}, {"1x3", "13"}, {"1x4", "14"}, {"2x2", "2"}, {"3x3", "3"},
  };
  for (const auto& [name, letters] : kTiles) {
    if (option == name) return letters;
  }
  // Every option outside the list gets "4", including the empty string that Current returns when
  // PosterMode can't be read. Unlike CountLetter, this has no result for an unknown option.
  return "4";
}

}  // namespace

// These three functions return views of constant arrays with static storage, so the spans stay
// valid for the whole run and the caller has nothing to free.
std::span<const PictureKey> LayoutPictureKeys() { return kLayoutPictures; }
std::span<const PictureKey> PosterPictureKeys() { return kPosterPictures; }
std::span<const int32_t> BookletNupPictures() { return kBookletNupPictures; }

CBitmapCtrl_NupBooklet::CBitmapCtrl_NupBooklet(Kppf::CSystemUIInfo* owner, Kppf::IDataMgr* dataMgr, HWND dialog,
                                               const std::string& name)
    : CBitmapCtrl(owner, dataMgr, dialog, name) {
  // Both maps are filled once here and then only searched. emplace keeps the entry already
  // present, so if a key were repeated in a table, its first number would win. Booklet and N-up
  // keys can share one map because their second characters differ: B or H for a booklet, a digit,
  // A or C for N-up.
  for (const PictureKey& entry : kLayoutPictures) m_layoutPictures.emplace(std::string(entry.key), entry.number);
  for (const PictureKey& entry : kPosterPictures) m_posterPictures.emplace(std::string(entry.key), entry.number);
}

CBitmapCtrl_NupBooklet::~CBitmapCtrl_NupBooklet() {
  m_posterPictures.clear();
  m_layoutPictures.clear();
}

// The answer is yes whatever the arguments say. The picture depends on many options at once, and
// nothing here compares the old and new bitmap numbers.
bool CBitmapCtrl_NupBooklet::NeedsRedraw(uint32_t, bool) { return true; }

// Returns the current option of a feature, or an empty string when the read fails. No option name
// compared in this code is empty, so a failed read matches none of them and takes the caller's
// fallback path.
std::string CBitmapCtrl_NupBooklet::Current(const std::string& feature) {
  std::string option;
  // The string is cleared on failure so that nothing the call may have written to it is taken for
  // an option.
  if (FAILED(m_dataMgr->GetCurrentOption(feature, option))) option.clear();
  return option;
}

// False means either that another option is set or that the read failed. In the key builders a
// failed read therefore gives the second letter of each pair, for example 'M' for OutputColor and
// 'L' for Orientation.
bool CBitmapCtrl_NupBooklet::Is(const std::string& feature, const char* option) {
  std::string current;
  return SUCCEEDED(m_dataMgr->GetCurrentOption(feature, current)) && current == option;
}

// Gives the R or N that all three kinds of key carry. R needs a rotation of "All" or one that
// names the current orientation: rotation "Portrait" gives R on a portrait page and N on a
// landscape one.
char CBitmapCtrl_NupBooklet::RotationLetter() {
  std::string orientation, rotation;
  // The two results are kept apart because orientation matters only for the equality test. With
  // rotation "All" the letter is R even if the orientation can't be read, and without
  // hasOrientation a failed read could never be allowed to count as a match.
  const bool hasOrientation = SUCCEEDED(m_dataMgr->GetCurrentOption("Orientation", orientation));
  const bool hasRotation = SUCCEEDED(m_dataMgr->GetCurrentOption("ImageRotation", rotation));
  if (!hasRotation) return 'N';
  return rotation == "All" || (hasOrientation && rotation == orientation) ? 'R' : 'N';
}

// Builds a six-character key: colour, count, orientation, page order, outlines, rotation. For
// example Auto, 4Up, Landscape, Converse_Vert, outlines on and no rotation give C, 4, L, Q, B, N,
// and C4LQBN is bitmap 40350. The positions must match the keys in kLayoutPictures.
std::string CBitmapCtrl_NupBooklet::ComposeNupKey() {
  std::string key;
  key += Is("OutputColor", "Auto") ? 'C' : 'M';
  const std::string count = Current("MultipleUp");
  // With an unknown or unreadable count no letter is added. The key then has five characters,
  // which no entry in the table has, so Find returns 0 instead of a picture for another count.
  if (const char letter = CountLetter(count)) key += letter;
  key += Is("Orientation", "Portrait") ? 'P' : 'L';
  const std::string order = Current("ImageOrder");
  // The table holds fewer page orders for small counts, so the letter is narrowed to those that
  // exist: one page has only N, two pages have N and R, and larger counts have N, C, R and Q.
  if (count == "None") {
    key += 'N';
  } else if (count == "2Up") {
    key += order == "Converse_Horz" ? 'R' : 'N';
  } else {
    // Regular_Horz has no test of its own. It shares the final N with any unknown or unreadable
    // order.
    key += order == "Regular_Vert" ? 'C' : order == "Converse_Horz" ? 'R' : order == "Converse_Vert" ? 'Q' : 'N';
  }
  // Outlines are ignored for a single page, because the table has no key with both '1' and B.
  key += count != "None" && Is("DrawOutlines", "On") ? 'B' : 'N';
  key += RotationLetter();
  return key;
}

// Builds the key of a booklet without a count letter. Auto, finishing Off, Portrait, LeftTop,
// NoSubsets, no rotation and no outlines give CBPLCNN, bitmap 40028. Turning outlines on appends B
// and gives CBPLCNNB, bitmap 40029.
std::string CBitmapCtrl_NupBooklet::ComposeBookletKey() {
  std::string key;
  key += Is("OutputColor", "Auto") ? 'C' : 'M';
  // The finishing is spread over two places of the key: here Off is told from the rest, and two
  // letters further on FoldAndStaple is told from Fold. With the other settings of the example
  // above, Fold gives CHPLCNN (40060) and FoldAndStaple gives CHPLCHN (40064).
  key += Is("BookletFinishing", "Off") ? 'B' : 'H';
  key += Is("Orientation", "Portrait") ? 'P' : 'L';
  key += Is("BindEdge", "LeftTop") ? 'L' : 'R';
  key += Is("Divide", "NoSubsets") ? 'C' : 'S';
  key += Is("BookletFinishing", "FoldAndStaple") ? 'H' : 'N';
  key += RotationLetter();
  // Outlines add a letter only when they are on, so a booklet key has seven or eight characters.
  // An N in the other case would match no entry.
  if (Is("DrawOutlines", "On")) key += 'B';
  return key;
}

// Builds the key for kPosterPictures. Auto, Portrait, 2x2, crop marks on and no rotation give CP,
// P, 2, C, N, and CPP2CN is bitmap 21002.
std::string CBitmapCtrl_NupBooklet::ComposePosterKey() {
  std::string key = Is("OutputColor", "Auto") ? "CP" : "MB";
  key += Is("Orientation", "Portrait") ? 'P' : 'L';
  key += TileLetters(Current("PosterMode"));
  // The table holds no crop mark keys for the 13 and 14 tilings. With crop marks on, those two
  // give a key that is not found and so bitmap 0.
  key += Is("PosterCropMarks", "On") ? 'C' : 'N';
  key += RotationLetter();
  return key;
}

// Computes a position in kBookletNupPictures as a number with mixed bases, the count weighing most
// and the outlines least. For 4Up, Converse_Horz, Landscape, Fold and outlines on, the parts are
// 1, 2, 1, 2, 1, and the steps run 6, 13, 41, 83, which is bitmap 14059. The highest parts, 3, 3,
// 1, 2, 1, give 191, the last entry.
size_t CBitmapCtrl_NupBooklet::BookletNupIndex() {
  const size_t u = IndexIn(kNupCounts, Current("MultipleUp"));
  const size_t g = IndexIn(kImageOrders, Current("ImageOrder"));
  const size_t o = IndexIn(kOrientations, Current("Orientation"));
  const size_t k = IndexIn(kFinishings, Current("BookletFinishing"));
  const size_t d = IndexIn(kOutlines, Current("DrawOutlines"));
  // Each multiplier is the length of the list whose position is added right after it: 4 orders, 2
  // orientations, 3 finishings, 2 outline states.
  return (((u * 4 + g) * 2 + o) * 3 + k) * 2 + d;
}

// Returns 0 for a key that is not in the table. No entry in either table has the number 0, so the
// result is unambiguous.
int32_t CBitmapCtrl_NupBooklet::Find(const std::map<std::string, int32_t>& table, const std::string& key) {
  const auto it = table.find(key);
  return it == table.end() ? 0 : it->second;
}

// Chooses the path by PageLayout, finds the number and traces how it was found. The options are
// read afresh on each call, so the result follows the current settings.
uint32_t CBitmapCtrl_NupBooklet::GetBitmapNumber() {
  const std::string layout = Current("PageLayout");
  int32_t number = 0;
  std::string how;
  if (layout == "None") {
    // With both conditions met, a fold setting shows a plain folded sheet instead of an N-up
    // picture. Any other finishing leaves how empty and goes on to the N-up key below.
    if (Is("IsOpenBookletCreationDialog", "True") && Is("BookletLayout", "Off")) {
      if (Is("BookletFinishing", "Fold")) {
        number = kFoldedSheetPicture;
        how = "folded sheet";
      } else if (Is("BookletFinishing", "FoldAndStaple")) {
        number = kFoldedStapledSheetPicture;
        how = "folded and stapled sheet";
      }
    }
    // The test is on how and not on number, so a fixed picture chosen above is kept whatever its
    // value is.
    if (how.empty()) {
      const std::string key = ComposeNupKey();
      number = Find(m_layoutPictures, key);
      how = "key " + key;
    }
  } else if (layout == "Booklet") {
    const std::string count = Current("MultipleUp");
    // These are the four names in kNupCounts, so the count part of the index is exact and never
    // the fallback 0. A count added to one place must be added to the other, or it would show the
    // 2Up picture or never reach the table.
    if (count == "2Up" || count == "4Up" || count == "6Up" || count == "8Up") {
      const size_t index = BookletNupIndex();
      // The index can't pass 191, so no range check is needed. The entry may be 0: 2Up with
      // Regular_Vert, Portrait, finishing Off and no outlines gives index 12, the start of a zero
      // row.
      number = kBookletNupPictures[index];
      how = "booklet index " + std::to_string(index);
    } else {
      // All other counts come here, including None and a failed read. The booklet key has no place
      // for a count, so they share the same pictures.
      const std::string key = ComposeBookletKey();
      number = Find(m_layoutPictures, key);
      how = "key " + key;
    }
  } else {
    // This branch takes every layout other than None and Booklet, including the empty string from
    // a failed read of PageLayout.
    const std::string key = ComposePosterKey();
    number = Find(m_posterPictures, key);
    how = "poster key " + key;
  }
  // The tables hold signed numbers while the result is unsigned, so anything not above zero
  // becomes 0 before the cast.
  const uint32_t bitmap = number > 0 ? static_cast<uint32_t>(number) : 0;
  const std::string text =
      GetName() + ", item " + std::to_string(GetControlID()) + ": " + how + ", bitmap " + std::to_string(bitmap);
  // The text is put together as UTF-8 and widened once for the wide Windows call. It names the key
  // or index used, so a bitmap of 0 in the debug output can be traced back to the lookup that gave
  // it.
  OutputDebugStringW((kLayoutPictureTrace + Kppf::Utf8ToWide(text)).c_str());
  return bitmap;
}

}  // namespace sheetui
