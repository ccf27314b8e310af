/*
 * Checks how the shell turns a key into interface text: a language file's entry where there is
 * one, the Spanish default passed by the caller where there is not. The fixture writes a small
 * file into its own folder, and a test opens it through a path built from the folder and the
 * language's name. Later tests put a host on top of the same language object, so that a formatted
 * or out-of-memory message can be followed from the key to the text a box would show. The last
 * tests need no file: they cover the section name derived from a form's name and the folding of
 * accented text.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "platform/ini.h"
#include "shell/language.h"

using namespace zw;
namespace fs = std::filesystem;

namespace {

// A host over a language whose message boxes are recorded.
struct RecordingLanguageHost : LanguageHost {
    using LanguageHost::LanguageHost;
    std::string text, caption;
    MessageIcon icon = MessageIcon::Information;
    // Answers IDOK without opening a box, so a caller's result can be checked unattended; each
    // call overwrites what the last one recorded.
    int ShowMessage(std::string_view t, std::string_view c, MessageButtons, MessageIcon i) override
    {
        text = t;
        caption = c;
        icon = i;
        return IDOK;
    }
};

// The language starts with no file open, so a test sees only defaults until it calls OpenEnglish.
struct LanguageFiles : ::testing::Test {
    fs::path dir;
    Language lang;

    void SetUp() override
    {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's files.
        dir = fs::temp_directory_path() /
              ("zw_language_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before a test opens it. The quotes round OUT OF MEMORY keep its trailing space, which
        // separates it from the place appended later.
        std::ofstream(dir / "english.idi", std::ios::binary)
            << "[Otros]\r\n"
               "SAtencion=Attention\r\n"
               "SDosLineas=first\\nsecond\r\n"
               "SVacio=\r\n"
               "SArchivActModif=File %s changed. Save it?\r\n"
               "SMalFormato=File %d %s\r\n"
               "SMemoriaInsuf=\"OUT OF MEMORY \"\r\n"
               "SAcento=Espa\xF1ol\r\n"
               "[SelecImprimir]\r\n"
               "BDepartamento=Department\r\n";
    }
    void TearDown() override { fs::remove_all(dir); }
    void OpenEnglish() { lang.Open(LanguageFilePath(dir.string(), "English")); }
};

} // namespace

TEST_F(LanguageFiles, LookupTakesTheFileOrTheDefault)
{
    OpenEnglish();
    ASSERT_TRUE(lang.IsOpen());
    struct Case {
        const char* key;
        const char* def;
        std::string text;      // returned
        std::string buffer;    // message buffer
    };
    // Defaults are written in UTF-8 but come back with one byte per accented letter, as the file's
    // own texts do. Only the buffer has the two characters \n turned into a space and a line feed.
    const Case cases[] = {
        {"SAtencion", "Atención", "Attention", "Attention"},
        {"satencion", "Atención", "Attention", "Attention"},          // keys ignore case
        {"SNoHay", "Atención", "Atenci\xF3n", "Atenci\xF3n"},         // missing: the default
        {"SVacio", "Vacío", "Vac\xEDo", "Vac\xEDo"},                  // empty: the default
        {"SDosLineas", "x", "first\\nsecond", "first \nsecond"},
        {"SAcento", "x", "Espa\xF1ol", "Espa\xF1ol"},
    };
    for (const Case& c : cases) {
        // Left uninitialised: the comparison below relies on Translate ending the text with a
        // null.
        std::array<char, MessageBufferSize> buffer;
        EXPECT_EQ(lang.Translate(c.key, c.def, buffer), c.text) << c.key;
        EXPECT_EQ(std::string(buffer.data()), c.buffer) << c.key;
    }
    EXPECT_EQ(lang.TranslateSection("SelecImprimir", "BDepartamento", "Departamento"), "Department");
    // The key exists only under the other section, so the search must not cross sections.
    EXPECT_EQ(lang.TranslateSection("Otros", "BDepartamento", "Departamento"), "Departamento");
}

TEST_F(LanguageFiles, BuffersAreCutToFit)
{
    const std::string longDefault(600, 'a');
    std::array<char, MessageBufferSize> message;
    EXPECT_EQ(lang.Translate("SLargo", longDefault, message), longDefault);   // no file open
    // Only the buffer is cut, to 499 characters and the null; the returned text keeps all 600.
    EXPECT_EQ(std::string(message.data()), std::string(499, 'a'));

    OpenEnglish();
    std::array<char, CaptionBufferSize> caption;
    lang.Translate("SLargo", longDefault, caption);
    EXPECT_EQ(std::string(caption.data()), std::string(49, 'a'));
    std::array<char, 21> word;
    lang.Translate("SAtencion", "", word);
    EXPECT_STREQ(word.data(), "Attention");
}

TEST_F(LanguageFiles, MissingFileOrBadNameGivesDefaults)
{
    lang.Open(LanguageFilePath(dir.string(), "Klingon"));
    // IsOpen holds even though no such file exists, so it does not tell whether translations were
    // found.
    EXPECT_TRUE(lang.IsOpen());
    EXPECT_EQ(lang.Translate("SAtencion", "Atención"), "Atenci\xF3n");
    EXPECT_EQ(LanguageFilePath(dir.string(), "../English"), "");
    EXPECT_EQ(LanguageFilePath(dir.string(), ".."), "");
    EXPECT_EQ(LanguageFilePath(dir.string(), ""), "");
    // A file that exists is returned with its own spelling whatever the case asked for; one that
    // does not keeps the name given, plus .IDI.
    EXPECT_EQ(LanguageFilePath(dir.string() + "/", "ENGLISH"), (dir / "english.idi").string());
    EXPECT_EQ(LanguageFilePath(dir.string(), "Castellano"), (dir / "Castellano.IDI").string());
}

TEST_F(LanguageFiles, HostFormatsOnlyWithMatchingConversions)
{
    OpenEnglish();
    RecordingLanguageHost host(lang);
    EXPECT_EQ(CaptionAtencion(host), "Attention");
    EXPECT_EQ(CaptionAdvertencia(host), "Advertencia");
    EXPECT_EQ(FormattedMessage(host, "SArchivActModif", "El archivo %s ha sido modificado. ¿Grabarlo?", "Centro"),
              "File Centro changed. Save it?");
    // The translation asks for a number where the default has a text: the
    // default is used.
    EXPECT_EQ(FormattedMessage(host, "SMalFormato", "Archivo %s", "Centro"), "Archivo Centro");
}

TEST_F(LanguageFiles, OutOfMemoryMessage)
{
    RecordingLanguageHost host(lang);       // no language open
    EXPECT_EQ(ShowOutOfMemory(host, "EN APILA"), IDOK);
    EXPECT_EQ(host.text, "MEMORIA INSUFICIENTE EN APILA");
    EXPECT_EQ(host.caption, "Atenci\xF3n");
    EXPECT_EQ(host.icon, MessageIcon::Warning);

    // The host was made before the file was opened, yet must show its texts from here on.
    OpenEnglish();
    Host& asHost = host;
    asHost.ShowOutOfMemory("EN NUMERAR 4");
    EXPECT_EQ(host.text, "OUT OF MEMORY EN NUMERAR 4");
    EXPECT_EQ(host.caption, "Attention");

    // The 14 characters of the translation and 600 of the place make 614, cut to 499.
    ShowOutOfMemory(host, std::string(600, 'd'));
    EXPECT_EQ(host.text.size(), 499u);
}

TEST(FormSections, NamedAfterTheForm)
{
    // A leading Form, Marco or both is dropped, and so is a number after an underscore; a digit
    // without one stays, as in CambioIdioma2. MarcoSoluc and MainForm have section names of their
    // own.
    const std::pair<const char*, const char*> cases[] = {
        {"FormGenerar", "Generar"},
        {"FormCambioIdioma2", "CambioIdioma2"},
        {"MarcoDatos", "Datos"},
        {"MarcoSoluc", "Soluciones"},
        {"MarcoSoluc_3", "Soluciones"},
        {"FormMarcoPlanti", "Planti"},
        {"FormGenerar_2", "Generar"},
        {"MainForm", "Menu"},
        {"AsistenteEntrarDatos", "AsistenteEntrarDatos"},
        {"", ""},
    };
    for (const auto& [name, section] : cases)
        EXPECT_EQ(FormSection(name), section) << name;
    // The limit of 50 applies to what is left once the prefix is gone.
    EXPECT_EQ(FormSection("Form" + std::string(80, 'x')), std::string(50, 'x'));
}

TEST(StripAccentsTest, FoldsLettersAndSymbols)
{
    // Each input byte gives one output character. The first literal is split after \xBF because
    // the B, a and c that follow are hexadecimal digits and would be read as part of the escape.
    const std::pair<std::string, std::string> cases[] = {
        {"A\xF1o 2\xBA \xBF" "Bach?", "Ano 2- -Bach-"},
        {"\xC1\xC9\xCD\xD3\xDA \xE0\xE8\xEC\xF2\xF9 \xE4\xEB\xEF\xF6\xFC \xC2\xCA\xCE\xD4\xDB \xD1\xE7",
         "AEIOU aeiou aeiou AEIOU Nc"},
        {"a/b|c@d#e$f~g%h&i\xACj'k)l(m=n]o[p+q*r}s{t,u;v>w<x:y\x80z\xAA\xA1!", "a-b-c-d-e-f-g-h-i-j-k-l-m-n-o-p-q-r-s-t-u-v-w-x-y-z---"},
        {"plain-name_1.dat", "plain-name_1.dat"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(StripAccents(in), out) << in;
    EXPECT_EQ(StripAccents(std::string(150, 'q')).size(), 99u);
}
