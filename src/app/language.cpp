// The process locale, the message catalogues and the table of native language names.
#include "app/language.h"

#include "tools/path.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/translation.h>

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <set>
#include <utility>

wxLocale* g_dvrLocale = nullptr;
int g_selectedLocale = wxLANGUAGE_ENGLISH;
bool g_languageExplicitlySelectedByUser = false;

namespace {

struct NativeName {
    char const* code;
    char const* name;
};

// Each ISO 639-1 code once, with the language's name for itself.
constexpr NativeName nativeNames[] = {
    {"ar", "العربية"},
    {"he", "עברית"},
    {"fa", "فارسی"},
    {"ab", "аҧсуа бызшәа"},
    {"aa", "Afaraf"},
    {"af", "Afrikaans"},
    {"ak", "Akan"},
    {"sq", "shqip"},
    {"am", "አማርኛ"},
    {"an", "aragonés"},
    {"hy", "Հայերեն"},
    {"as", "অসমীয়া"},
    {"av", "авар мацӀ"},
    {"ae", "avesta"},
    {"ay", "aymar aru"},
    {"az", "azərbaycan dili"},
    {"bm", "bamanankan"},
    {"ba", "башҡорт теле"},
    {"eu", "euskara"},
    {"be", "беларуская мова"},
    {"bn", "বাংলা"},
    {"bh", "भोजपुरी"},
    {"bi", "Bislama"},
    {"bs", "bosanski jezik"},
    {"br", "brezhoneg"},
    {"bg", "български език"},
    {"my", "ဗမာစာ"},
    {"ca", "català"},
    {"ch", "Chamoru"},
    {"ce", "нохчийн мотт"},
    {"ny", "chiCheŵa"},
    {"cv", "чӑваш чӗлхи"},
    {"kw", "Kernewek"},
    {"co", "corsu"},
    {"cr", "ᓀᐦᐃᔭᐍᐏᐣ"},
    {"hr", "hrvatski jezik"},
    {"cs", "čeština"},
    {"da", "dansk"},
    {"nl", "Nederlands"},
    {"dz", "རྫོང་ཁ"},
    {"en", "English"},
    {"eo", "Esperanto"},
    {"et", "eesti"},
    {"ee", "Eʋegbe"},
    {"fo", "føroyskt"},
    {"fj", "vosa Vakaviti"},
    {"fi", "suomi"},
    {"fr", "français"},
    {"ff", "Fulfulde"},
    {"gl", "galego"},
    {"ka", "ქართული"},
    {"de", "Deutsch"},
    {"el", "ελληνικά"},
    {"gn", "Avañe'ẽ"},
    {"gu", "ગુજરાતી"},
    {"ht", "Kreyòl ayisyen"},
    {"hz", "Otjiherero"},
    {"hi", "हिन्दी"},
    {"ho", "Hiri Motu"},
    {"hu", "magyar"},
    {"ia", "Interlingua"},
    {"id", "Bahasa Indonesia"},
    {"ga", "Gaeilge"},
    {"ig", "Asụsụ Igbo"},
    {"ik", "Iñupiaq"},
    {"io", "Ido"},
    {"is", "Íslenska"},
    {"it", "italiano"},
    {"iu", "ᐃᓄᒃᑎᑐᑦ"},
    {"jv", "basa Jawa"},
    {"kl", "kalaallisut"},
    {"kn", "ಕನ್ನಡ"},
    {"kr", "Kanuri"},
    {"kk", "қазақ тілі"},
    {"km", "ខ្មែរ"},
    {"ki", "Gĩkũyũ"},
    {"rw", "Ikinyarwanda"},
    {"ky", "Кыргызча"},
    {"kv", "коми кыв"},
    {"kg", "Kikongo"},
    {"kj", "Kuanyama"},
    {"la", "latine"},
    {"lb", "Lëtzebuergesch"},
    {"lg", "Luganda"},
    {"li", "Limburgs"},
    {"ln", "Lingála"},
    {"lo", "ພາສາລາວ"},
    {"lt", "lietuvių kalba"},
    {"lv", "latviešu valoda"},
    {"gv", "Gaelg"},
    {"mk", "македонски јазик"},
    {"mg", "fiteny malagasy"},
    {"ml", "മലയാളം"},
    {"mt", "Malti"},
    {"mi", "te reo Māori"},
    {"mr", "मराठी"},
    {"mh", "Kajin M̧ajeļ"},
    {"mn", "Монгол хэл"},
    {"na", "Dorerin Naoero"},
    {"nv", "Diné bizaad"},
    {"nd", "isiNdebele"},
    {"ne", "नेपाली"},
    {"ng", "Owambo"},
    {"nb", "norsk bokmål"},
    {"nn", "norsk nynorsk"},
    {"no", "norsk"},
    {"ii", "ꆈꌠ꒿ Nuosuhxop"},
    {"nr", "isiNdebele"},
    {"oc", "occitan"},
    {"oj", "ᐊᓂᔑᓈᐯᒧᐎᓐ"},
    {"cu", "ѩзыкъ словѣньскъ"},
    {"om", "Afaan Oromoo"},
    {"or", "ଓଡ଼ିଆ"},
    {"os", "ирон æвзаг"},
    {"pi", "पाऴि"},
    {"pl", "polski"},
    {"pt", "português"},
    {"qu", "Runa Simi"},
    {"rm", "rumantsch grischun"},
    {"rn", "Ikirundi"},
    {"ro", "română"},
    {"ru", "Русский"},
    {"sa", "संस्कृतम्"},
    {"sc", "sardu"},
    {"se", "Davvisámegiella"},
    {"sm", "gagana fa'a Samoa"},
    {"sg", "yângâ tî sängö"},
    {"sr", "српски језик"},
    {"gd", "Gàidhlig"},
    {"sn", "chiShona"},
    {"si", "සිංහල"},
    {"sk", "slovenčina"},
    {"sl", "slovenščina"},
    {"so", "Soomaaliga"},
    {"st", "Sesotho"},
    {"es", "español"},
    {"su", "Basa Sunda"},
    {"sw", "Kiswahili"},
    {"ss", "SiSwati"},
    {"sv", "svenska"},
    {"ta", "தமிழ்"},
    {"te", "తెలుగు"},
    {"th", "ไทย"},
    {"ti", "ትግርኛ"},
    {"bo", "བོད་ཡིག"},
    {"tk", "Türkmen"},
    {"tl", "Wikang Tagalog"},
    {"tn", "Setswana"},
    {"to", "faka Tonga"},
    {"tr", "Türkçe"},
    {"ts", "Xitsonga"},
    {"tw", "Twi"},
    {"ty", "Reo Tahiti"},
    {"uk", "українська"},
    {"ve", "Tshivenḓa"},
    {"vi", "Tiếng Việt"},
    {"vo", "Volapük"},
    {"wa", "walon"},
    {"cy", "Cymraeg"},
    {"wo", "Wollof"},
    {"fy", "Frysk"},
    {"xh", "isiXhosa"},
    {"yo", "Yorùbá"},
    {"za", "Saɯ cueŋƅ"},
    {"zu", "isiZulu"},
    {"ja", "日本語"},
    {"zh", "中文"},
    {"ko", "한국어"},
};

void addCatalogues(wxTranslations& translations, bool withMain)
{
    translations.AddCatalog("wxstd");
    translations.AddCatalog("mervica");
    if (withMain)
        translations.AddCatalog("main");
}

} // namespace

namespace dvr {

UString findNativeName(UString const& code)
{
    for (NativeName const& row : nativeNames) {
        if (code.getUTF8() == row.code)
            return UString::fromUTF8(row.name);
    }
    return code;
}

bool ensureUtf8CharacterType()
{
    auto const isUtf8 = [] {
        char const* codeset = ::nl_langinfo(CODESET);
        return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    };
    if (isUtf8())
        return true;
    std::setlocale(LC_CTYPE, "C.UTF-8");
    return isUtf8();
}

} // namespace dvr

bool setupLocale()
{
    g_selectedLocale = wxLANGUAGE_DEFAULT;
    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);

    g_dvrLocale = new wxLocale;
    g_dvrLocale->Init(g_selectedLocale, wxLOCALE_LOAD_DEFAULT);
    wxString const folder = getPath(dvrPath::Languages).getWX();
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(folder);
    addCatalogues(*translations, false);

    wxString const best = translations->GetBestTranslation("main", static_cast<wxLanguage>(g_selectedLocale));
    wxString const code = best.BeforeFirst('_');
    wxArrayString const installed = translations->GetAvailableTranslations("main");
    bool const found = !code.empty() && installed.Index(code, true) != wxNOT_FOUND;
    if (found) {
        translations->AddCatalog("main");
    } else {
        delete g_dvrLocale;
        wxTranslations::Set(nullptr);
        g_dvrLocale = new wxLocale;
        g_dvrLocale->Init(wxLANGUAGE_ENGLISH_US, wxLOCALE_LOAD_DEFAULT);
    }
    dvr::ensureUtf8CharacterType();
    wxLogDebug("%s, locale: %s, %s", folder, g_dvrLocale->GetName(), wxString(std::setlocale(LC_ALL, nullptr)));
    return true;
}

void selectLanguage(int language)
{
    g_selectedLocale = language;
    g_languageExplicitlySelectedByUser = true;
    delete g_dvrLocale;
    g_dvrLocale = new wxLocale;
    g_dvrLocale->Init(g_selectedLocale, wxLOCALE_LOAD_DEFAULT);
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(getPath(dvrPath::Languages).getWX());
    g_dvrLocale->AddCatalog("wxstd");
    g_dvrLocale->AddCatalog("mervica");
    g_dvrLocale->AddCatalog("main");
    dvr::ensureUtf8CharacterType();
}

void destroyLocale()
{
    delete g_dvrLocale;
    g_dvrLocale = nullptr;
}

int getCurrentLanguageIdent()
{
    return g_dvrLocale ? g_dvrLocale->GetLanguage() : static_cast<int>(wxLANGUAGE_DEFAULT);
}

std::vector<dvrLangEntry> getAvailableLanguages()
{
    std::vector<dvrLangEntry> result;
    std::set<wxString> listed;
    wxString const folder = getPath(dvrPath::Languages).getWX();
    for (int language = wxLANGUAGE_DEFAULT; language < wxLANGUAGE_USER_DEFINED; ++language) {
        wxLanguageInfo const* info = wxLocale::GetLanguageInfo(language);
        if (info == nullptr)
            continue;
        // The language part of the canonical name: a two-letter code. Three-letter codes ("fil" for
        // Filipino) are not cut to two letters, which would take them for another language ("fi").
        wxString const code = info->CanonicalName.BeforeFirst('_');
        if (code.length() != 2)
            continue;
        bool const installed = wxFileName::FileExists(wxString::Format("%s/%s/main.mo", folder, code));
        if (!installed && language != wxLANGUAGE_ENGLISH)
            continue;
        if (!listed.insert(code).second)
            continue;
        result.push_back(dvrLangEntry{dvr::findNativeName(dvr::UString::fromWX(code)), language});
    }
    return result;
}
