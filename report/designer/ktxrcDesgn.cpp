// The designer's Russian texts, added to the engine's table at start-up.
#include "platform/runtime/Cp1251Literal.h"
#include "report/designer/ktxDesgn.h"
#include "report/engine/ktxRes.h"

namespace {

// The designer's numbered texts (commands, menus, toolbars, palette, band
// menu, wizard and report settings), in UTF-8 as the resources read them.
const char* const kDesignerTexts = R"xml(<?xml version="1.1" encoding="utf-8"?>
<Resources CodePage="1251">
<StrRes Name="2300" Text="Открыть скрипт"/>
<StrRes Name="2301" Text="Сохранить скрипт"/>
<StrRes Name="2302" Text="Запустить отчет"/>
<StrRes Name="2303" Text="Отладка"/>
<StrRes Name="2304" Text="Остановить"/>
<StrRes Name="2305" Text="Вычислить"/>
<StrRes Name="2306" Text="Язык:"/>
<StrRes Name="2307" Text="Выравнивание"/>
<StrRes Name="2308" Text="Выровнять левые края"/>
<StrRes Name="2309" Text="Центрировать по горизонтали"/>
<StrRes Name="2310" Text="Выровнять правые края"/>
<StrRes Name="2311" Text="Выровнять верхние края"/>
<StrRes Name="2312" Text="Центрировать по горизонтали"/>
<StrRes Name="2313" Text="Выровнять нижние края"/>
<StrRes Name="2314" Text="Расположить равномерно по ширине"/>
<StrRes Name="2315" Text="Расположить равномерно по высоте"/>
<StrRes Name="2316" Text="Центрировать по горизонтали на бэнде"/>
<StrRes Name="2317" Text="Центрировать по вертикали на бэнде"/>
<StrRes Name="2318" Text="Та же ширина"/>
<StrRes Name="2319" Text="Та же высота"/>
<StrRes Name="2320" Text="Текст"/>
<StrRes Name="2321" Text="Стиль"/>
<StrRes Name="2322" Text="Имя шрифта"/>
<StrRes Name="2323" Text="Размер шрифта"/>
<StrRes Name="2324" Text="Полужирный"/>
<StrRes Name="2325" Text="Курсив"/>
<StrRes Name="2326" Text="Подчеркивание"/>
<StrRes Name="2327" Text="Цвет шрифта"/>
<StrRes Name="2328" Text="Условное выделение"/>
<StrRes Name="2329" Text="Поворот текста"/>
<StrRes Name="2330" Text="Выровнять текст влево"/>
<StrRes Name="2331" Text="Центрировать текст по горизонтали"/>
<StrRes Name="2332" Text="Выровнять текст вправо"/>
<StrRes Name="2333" Text="Выровнять текст по ширине"/>
<StrRes Name="2334" Text="Выровнять по верхнему краю"/>
<StrRes Name="2335" Text="Центрировать текст по вертикали"/>
<StrRes Name="2336" Text="Выровнять по нижнему краю"/>
<StrRes Name="2337" Text="Рамка"/>
<StrRes Name="2338" Text="Верхняя линия"/>
<StrRes Name="2339" Text="Нижняя линия"/>
<StrRes Name="2340" Text="Левая линия"/>
<StrRes Name="2341" Text="Правая линия"/>
<StrRes Name="2342" Text="Все линии рамки"/>
<StrRes Name="2343" Text="Убрать рамку"/>
<StrRes Name="2344" Text="Тень"/>
<StrRes Name="2345" Text="Цвет заливки"/>
<StrRes Name="2346" Text="Цвет рамки"/>
<StrRes Name="2347" Text="Стиль рамки"/>
<StrRes Name="2348" Text="Толщина рамки"/>
<StrRes Name="2349" Text="Стандартная"/>
<StrRes Name="2350" Text="Новый отчет"/>
<StrRes Name="2351" Text="Открыть"/>
<StrRes Name="2352" Text="Сохранить"/>
<StrRes Name="2353" Text="Предварительный просмотр"/>
<StrRes Name="2354" Text="Добавить страницу в отчет"/>
<StrRes Name="2355" Text="Добавить форму в отчет"/>
<StrRes Name="2356" Text="Удалить страницу"/>
<StrRes Name="2357" Text="Настройки страницы"/>
<StrRes Name="2358" Text="Переменные"/>
<StrRes Name="2359" Text="Вырезать"/>
<StrRes Name="2360" Text="Копировать"/>
<StrRes Name="2361" Text="Вставить"/>
<StrRes Name="2362" Text="Копировать формат"/>
<StrRes Name="2363" Text="Отменить"/>
<StrRes Name="2364" Text="Повторить"/>
<StrRes Name="2365" Text="Сгруппировать"/>
<StrRes Name="2366" Text="Разгруппировать"/>
<StrRes Name="2367" Text="Показывать сетку"/>
<StrRes Name="2368" Text="Выравнивание по сетке"/>
<StrRes Name="2369" Text="Расположить объекты в узлах сетки"/>
<StrRes Name="2370" Text="Масштаб"/>
<StrRes Name="2371" Text="Мастера"/>
<StrRes Name="2372" Text="Выбор объектов"/>
<StrRes Name="2373" Text="Рука"/>
<StrRes Name="2374" Text="Лупа"/>
<StrRes Name="2375" Text="Редактор текста"/>
<StrRes Name="2376" Text="Копирование внешнего вида"/>
<StrRes Name="2377" Text="Вставить бэнд"/>
<StrRes Name="2378" Text="&amp;Файл"/>
<StrRes Name="2379" Text="&amp;Правка"/>
<StrRes Name="2380" Text="Найти..."/>
<StrRes Name="2381" Text="Найти далее"/>
<StrRes Name="2382" Text="Заменить..."/>
<StrRes Name="2383" Text="&amp;Отчет"/>
<StrRes Name="2384" Text="Данные..."/>
<StrRes Name="2385" Text="Настройки..."/>
<StrRes Name="2386" Text="Стили..."/>
<StrRes Name="2387" Text="&amp;Вид"/>
<StrRes Name="2388" Text="Панели инструментов"/>
<StrRes Name="2389" Text="Стандартная"/>
<StrRes Name="2390" Text="Текст"/>
<StrRes Name="2391" Text="Рамка"/>
<StrRes Name="2392" Text="Выравнивание"/>
<StrRes Name="2393" Text="Мастера"/>
<StrRes Name="2394" Text="Инспектор"/>
<StrRes Name="2395" Text="Дерево данных"/>
<StrRes Name="2396" Text="Дерево отчета"/>
<StrRes Name="2397" Text="Линейки"/>
<StrRes Name="2398" Text="Выносные линии"/>
<StrRes Name="2399" Text="Удалить выносные линии"/>
<StrRes Name="2400" Text="Настройки..."/>
<StrRes Name="2401" Text="&amp;?"/>
<StrRes Name="2402" Text="Справка..."/>
<StrRes Name="2403" Text="О Ketrel..."/>
<StrRes Name="2404" Text="Редактор TabOrder..."/>
<StrRes Name="2405" Text="Отменить"/>
<StrRes Name="2406" Text="Повторить"/>
<StrRes Name="2407" Text="Вырезать"/>
<StrRes Name="2408" Text="Копировать"/>
<StrRes Name="2409" Text="Вставить"/>
<StrRes Name="2410" Text="Сгруппировать"/>
<StrRes Name="2411" Text="Разгруппировать"/>
<StrRes Name="2412" Text="Удалить"/>
<StrRes Name="2413" Text="Удалить страницу"/>
<StrRes Name="2414" Text="Выбрать все"/>
<StrRes Name="2415" Text="Редактировать..."/>
<StrRes Name="2416" Text="На передний план"/>
<StrRes Name="2417" Text="На задний план"/>
<StrRes Name="2418" Text="Новый..."/>
<StrRes Name="2419" Text="Новый отчет"/>
<StrRes Name="2420" Text="Новая страница"/>
<StrRes Name="2421" Text="Новая форма"/>
<StrRes Name="2422" Text="Открыть..."/>
<StrRes Name="2423" Text="Сохранить"/>
<StrRes Name="2424" Text="Сохранить как..."/>
<StrRes Name="2425" Text="Переменные..."/>
<StrRes Name="2426" Text="Настройки страницы..."/>
<StrRes Name="2427" Text="Просмотр"/>
<StrRes Name="2428" Text="Выход"/>
<StrRes Name="2429" Text="Заголовок отчета"/>
<StrRes Name="2430" Text="Подвал отчета"/>
<StrRes Name="2431" Text="Заголовок страницы"/>
<StrRes Name="2432" Text="Подвал страницы"/>
<StrRes Name="2433" Text="Заголовок данных"/>
<StrRes Name="2434" Text="Подвал данных"/>
<StrRes Name="2435" Text="Данные 1 уровня"/>
<StrRes Name="2436" Text="Данные 2 уровня"/>
<StrRes Name="2437" Text="Данные 3 уровня"/>
<StrRes Name="2438" Text="Данные 4 уровня"/>
<StrRes Name="2439" Text="Данные 5 уровня"/>
<StrRes Name="2440" Text="Данные 6 уровня"/>
<StrRes Name="2441" Text="Заголовок группы"/>
<StrRes Name="2442" Text="Подвал группы"/>
<StrRes Name="2443" Text="Дочерний бэнд"/>
<StrRes Name="2444" Text="Заголовок колонки"/>
<StrRes Name="2445" Text="Подвал колонки"/>
<StrRes Name="2446" Text="Фоновый бэнд"/>
<StrRes Name="2447" Text="Вертикальные бэнды"/>
<StrRes Name="2448" Text="Заголовок данных"/>
<StrRes Name="2449" Text="Подвал данных"/>
<StrRes Name="2450" Text="Данные 1 уровня"/>
<StrRes Name="2451" Text="Данные 2 уровня"/>
<StrRes Name="2452" Text="Данные 3 уровня"/>
<StrRes Name="2453" Text="Заголовок группы"/>
<StrRes Name="2454" Text="Подвал группы"/>
<StrRes Name="2455" Text="Дочерний бэнд"/>
<StrRes Name="2456" Text="0°"/>
<StrRes Name="2457" Text="45°"/>
<StrRes Name="2458" Text="90°"/>
<StrRes Name="2459" Text="180°"/>
<StrRes Name="2460" Text="270°"/>
<StrRes Name="2461" Text="Параметры шрифта"/>
<StrRes Name="2462" Text="Полужирный"/>
<StrRes Name="2463" Text="Наклонный"/>
<StrRes Name="2464" Text="Подчеркнутый"/>
<StrRes Name="2465" Text="Верхний индекс"/>
<StrRes Name="2466" Text="Нижний индекс"/>
<StrRes Name="2467" Text="Сжатый"/>
<StrRes Name="2468" Text="Широкий"/>
<StrRes Name="2469" Text="12 символов/дюйм"/>
<StrRes Name="2470" Text="15 символов/дюйм"/>
<StrRes Name="2471" Text="Отчет (*.kt3)|*.kt3"/>
<StrRes Name="2472" Text="Файлы Pascal (*.pas)|*.pas|Файлы C++ (*.cpp)|*.cpp|Файлы JavaScript (*.js)|*.js|Файлы Basic (*.vb)|*.vb|All files|*.*"/>
<StrRes Name="2473" Text="Файлы Pascal (*.pas)|*.pas|Файлы C++ (*.cpp)|*.cpp|Файлы JavaScript (*.js)|*.js|Файлы Basic (*.vb)|*.vb|All files|*.*"/>
<StrRes Name="2474" Text="Подключения..."/>
<StrRes Name="2475" Text="Язык"/>
<StrRes Name="2476" Text="Точка останова"/>
<StrRes Name="2477" Text="Выполнить до текущей позиции"/>
<StrRes Name="2478" Text="Добавить дочерний бэнд"/>
<StrRes Name="2600" Text="О Ketrel"/>
<StrRes Name="2601" Text="Посетите нашу страницу:"/>
<StrRes Name="2602" Text="Продажи:"/>
<StrRes Name="2603" Text="Поддержка:"/>
<StrRes Name="2700" Text="Настройки страницы"/>
<StrRes Name="2701" Text="Страница"/>
<StrRes Name="2702" Text="Ширина"/>
<StrRes Name="2703" Text="Высота"/>
<StrRes Name="2704" Text="Формат"/>
<StrRes Name="2705" Text="Ориентация"/>
<StrRes Name="2706" Text="Левое"/>
<StrRes Name="2707" Text="Верхнее"/>
<StrRes Name="2708" Text="Правое"/>
<StrRes Name="2709" Text="Нижнее"/>
<StrRes Name="2710" Text="Поля"/>
<StrRes Name="2711" Text="Источник бумаги"/>
<StrRes Name="2712" Text="Для первой страницы"/>
<StrRes Name="2713" Text="Для остальных"/>
<StrRes Name="2714" Text="Портретная"/>
<StrRes Name="2715" Text="Альбомная"/>
<StrRes Name="2716" Text="Прочее"/>
<StrRes Name="2717" Text="Колонки"/>
<StrRes Name="2718" Text="Количество"/>
<StrRes Name="2719" Text="Ширина"/>
<StrRes Name="2720" Text="Позиции"/>
<StrRes Name="2721" Text="Прочее"/>
<StrRes Name="2722" Text="Дуплекс"/>
<StrRes Name="2723" Text="Печатать на пред.странице"/>
<StrRes Name="2724" Text="Зеркальные поля"/>
<StrRes Name="2725" Text="Большая высота в дизайнере"/>
<StrRes Name="2726" Text="Бесконечная ширина"/>
<StrRes Name="2727" Text="Бесконечная высота"/>
<StrRes Name="3000" Text="Настройки дизайнера"/>
<StrRes Name="3001" Text="Сетка"/>
<StrRes Name="3002" Text="Тип"/>
<StrRes Name="3003" Text="Размер"/>
<StrRes Name="3004" Text="Диалоговая форма:"/>
<StrRes Name="3005" Text="Прочее"/>
<StrRes Name="3006" Text="Шрифты"/>
<StrRes Name="3007" Text="Редактор кода"/>
<StrRes Name="3008" Text="Редактор текста"/>
<StrRes Name="3009" Text="Размер"/>
<StrRes Name="3010" Text="Размер"/>
<StrRes Name="3011" Text="Цвета"/>
<StrRes Name="3012" Text="Промежуток между бэндами:"/>
<StrRes Name="3013" Text="см"/>
<StrRes Name="3014" Text="in"/>
<StrRes Name="3015" Text="pt"/>
<StrRes Name="3016" Text="pt"/>
<StrRes Name="3017" Text="pt"/>
<StrRes Name="3018" Text="Сантиметры:"/>
<StrRes Name="3019" Text="Дюймы:"/>
<StrRes Name="3020" Text="Точки:"/>
<StrRes Name="3021" Text="Показывать сетку"/>
<StrRes Name="3022" Text="Выравнивать по сетке"/>
<StrRes Name="3023" Text="Вызывать редактор после вставки"/>
<StrRes Name="3024" Text="Использовать шрифт объекта"/>
<StrRes Name="3025" Text="Рабочее поле"/>
<StrRes Name="3026" Text="Окна"/>
<StrRes Name="3027" Text="Цвет сетки для LCD-монитора"/>
<StrRes Name="3028" Text="Свободное размещение бэндов"/>
<StrRes Name="3029" Text="Показывать выпадающий список полей"/>
<StrRes Name="3030" Text="Показывать окно приветствия"/>
<StrRes Name="3031" Text="Восстановить настройки"/>
<StrRes Name="3032" Text="Показывать заголовки бэндов"/>
<StrRes Name="3100" Text="Источник данных"/>
<StrRes Name="3101" Text="Количество записей:"/>
<StrRes Name="3200" Text="Группа"/>
<StrRes Name="3201" Text="Условие"/>
<StrRes Name="3202" Text="Свойства"/>
<StrRes Name="3203" Text="Поле БД"/>
<StrRes Name="3204" Text="Выражение"/>
<StrRes Name="3205" Text="Выводить группу на одной странице"/>
<StrRes Name="3206" Text="Формировать новую страницу"/>
<StrRes Name="3207" Text="Показывать в дереве отчета"/>
<StrRes Name="4800" Text="Редактор строк"/>
<StrRes Name="4700" Text="Настройки отчета"/>
<StrRes Name="4701" Text="Основные"/>
<StrRes Name="4702" Text="Настройки печати"/>
<StrRes Name="4703" Text="Копии"/>
<StrRes Name="4704" Text="Свойства"/>
<StrRes Name="4705" Text="Пароль"/>
<StrRes Name="4706" Text="Разобрать по копиям"/>
<StrRes Name="4707" Text="Два прохода"/>
<StrRes Name="4708" Text="Печатать, если пустой"/>
<StrRes Name="4709" Text="Описание"/>
<StrRes Name="4710" Text="Имя"/>
<StrRes Name="4711" Text="Описание"/>
<StrRes Name="4712" Text="Картинка"/>
<StrRes Name="4713" Text="Автор"/>
<StrRes Name="4714" Text="Major"/>
<StrRes Name="4715" Text="Minor"/>
<StrRes Name="4716" Text="Release"/>
<StrRes Name="4717" Text="Build"/>
<StrRes Name="4718" Text="Создан"/>
<StrRes Name="4719" Text="Изменен"/>
<StrRes Name="4720" Text="Описание"/>
<StrRes Name="4721" Text="Версия"/>
<StrRes Name="4722" Text="Выбрать..."/>
<StrRes Name="4723" Text="Наследование"/>
<StrRes Name="4724" Text="Выберите действие:"/>
<StrRes Name="4725" Text="Не менять"/>
<StrRes Name="4726" Text="Отсоединить базовый отчет"/>
<StrRes Name="4727" Text="Наследовать от базового отчета:"/>
<StrRes Name="4728" Text="Наследование"/>
<StrRes Name="4729" Text="Папка шаблонов:"/>
<StrRes Name="riInherited" Text="Этот отчет наследован от базового: %s"/>
<StrRes Name="riNotInherited" Text="Этот отчет не наследован."/>
<StrRes Name="rePrnOnPort" Text="на"/>
<StrRes Name="reBadCopies" Text="Число копий '%s' должно быть целым числом"/>
<StrRes Name="5600" Text="Мастер отчетов"/>
<StrRes Name="5601" Text="Данные"/>
<StrRes Name="5602" Text="Поля"/>
<StrRes Name="5603" Text="Группы"/>
<StrRes Name="5604" Text="Размещение"/>
<StrRes Name="5605" Text="Стиль"/>
<StrRes Name="5606" Text="Шаг 1. Выберите набор данных."/>
<StrRes Name="5607" Text="Шаг 2. Выберите поля для отображения в отчете."/>
<StrRes Name="5608" Text="Шаг 3. Создайте группы (не обязательно)."/>
<StrRes Name="5609" Text="Шаг 4. Выберите ориентацию листа и размещение данных."/>
<StrRes Name="5610" Text="Шаг 5. Выберите стиль отчета."/>
<StrRes Name="5611" Text="Добавить &gt;"/>
<StrRes Name="5612" Text="Добавить все &gt;&gt;"/>
<StrRes Name="5613" Text="&lt; Удалить"/>
<StrRes Name="5614" Text="&lt;&lt; Удалить все"/>
<StrRes Name="5615" Text="Добавить &gt;"/>
<StrRes Name="5616" Text="&lt; Удалить"/>
<StrRes Name="5617" Text="Выбранные поля:"/>
<StrRes Name="5618" Text="Доступные поля:"/>
<StrRes Name="5619" Text="Группы:"/>
<StrRes Name="5620" Text="Ориентация"/>
<StrRes Name="5621" Text="Размещение"/>
<StrRes Name="5622" Text="Портретная"/>
<StrRes Name="5623" Text="Альбомная"/>
<StrRes Name="5624" Text="В виде таблицы"/>
<StrRes Name="5625" Text="В виде колонок"/>
<StrRes Name="5626" Text="Уместить все поля по ширине"/>
<StrRes Name="5627" Text="&lt;&lt; Назад"/>
<StrRes Name="5628" Text="Далее &gt;&gt;"/>
<StrRes Name="5629" Text="Готово"/>
<StrRes Name="5630" Text="Новая таблица..."/>
<StrRes Name="5631" Text="Новый запрос..."/>
<StrRes Name="wzStd" Text="Мастер стандартного отчета"/>
<StrRes Name="wzStdEmpty" Text="Пустой стандартный отчет"/>
<StrRes Name="wzDMP" Text="Мастер матричного отчета"/>
<StrRes Name="wzDMPEmpty" Text="Пустой матричный отчет"/>
</Resources>
)xml";

}  // namespace

// Fills the resource table in two steps: one XML document with the numbered texts and some named
// ones, then single entries under short string keys. Callers ask for a text by its key, so the
// keys must stay as they are while the wording may change. A window that fetches texts while it is
// being built, as the watch window does with its caption, needs its texts to be in the table
// before that.
void ktxAddDesignerTexts() {
  // The pointer is borrowed: it serves each call below and is not freed here.
  TktxResources* res = GetResources();
  // The document is a raw string literal, so its quotes need no C++ escaping, but as XML it must
  // write reserved characters as entities. The text under 2378 is written with &amp; and parses to
  // "&Файл", where the ampersand marks the access key of the menu. The arrows on the wizard
  // buttons, such as 5627 and 5628, are written as &lt; and &gt; for the same reason. A bare
  // ampersand or less-than sign in a Text attribute would make the whole document ill-formed, not
  // just that one entry.
  res->AddXML(kDesignerTexts);
  // From here on the texts are plain C++ literals, so an ampersand or angle bracket would be
  // written as itself, while a quote or backslash would need a C++ escape. The _a suffix is a
  // user-defined literal: Add receives what that operator returns, not the raw characters, and a
  // new entry written without the suffix would skip that step.
  res->Add("dsCode", "Код"_a);
  // The same word is also stored under 5601 in the XML. The two entries are independent, so
  // rewording one leaves the other as it was. A term that has to read alike everywhere must be
  // changed under each of its keys.
  res->Add("dsData", "Данные"_a);
  // A shortened form of the word that 2701 spells out in full. The full stop belongs to the
  // abbreviation, and no space follows it, so a number joined directly to the text would read
  // "Стр.1".
  res->Add("dsPage", "Стр."_a);
  // Ends in a preposition and a space, so the sentence is complete only once a name follows. With
  // "a.kt3" appended it reads "Сохранить изменения в a.kt3". The closing space is part of the
  // text: trimming it would run the preposition and the name together. There is no %s here, so a
  // name can only be joined on, not formatted in.
  res->Add("dsSaveChangesTo", "Сохранить изменения в "_a);
  // Unlike the entry above, this is a whole question that names no file, so it has neither a
  // trailing space nor a placeholder and can be shown as it stands.
  res->Add("dsSavePreviewChanges", "Сохранить изменения?"_a);
  // Says that the file could not be opened without naming it. The text has no %s, so passing it
  // through a formatting call would not bring the file name into it.
  res->Add("dsCantLoad", "Не удалось открыть файл"_a);
  // A file dialog filter: the part before the bar is the description the user sees, the part after
  // it is the pattern that selects files. Only the description may be translated. The string holds
  // one such pair, while 2472 chains five pairs with the same separator. The value equals that of
  // 2471, so a change of extension has to be made under both keys.
  res->Add("dsRepFilter", "Отчет (*.kt3)|*.kt3"_a);
  // The %s takes the text to be replaced, so for "abc" the question reads "Заменить 'abc'?". A new
  // wording must keep exactly one %s, since a formatting call matches placeholders with its
  // arguments by number and type. The single quotes are ordinary characters that set the text off
  // from the question, which helps when it contains spaces.
  res->Add("dsReplace", "Заменить '%s'?"_a);
  // The square brackets are part of the displayed text. They set this "not assigned" notice apart
  // from a real name that could appear in the same place.
  res->Add("dbNotAssigned", "[не назначен]"_a);
  // This entry and the next read as names of options that are on or off, the first an adjective
  // ("expandable"), the second a verb phrase ("reset the page number"). Neither carries a colon or
  // question mark.
  res->Add("bvDrillDown", "Разворачиваемый"_a);
  res->Add("bvResetPageNo", "Сбрасывать номер страницы"_a);
  // The four entries starting here form one set of alternatives: default, vertical, horizontal and
  // do not use. The first and the last differ in meaning, since one leaves the choice open and the
  // other rules the feature out, so their wordings must stay clearly apart.
  res->Add("dupDefault", "По умолчанию"_a);
  res->Add("dupVert", "Вертикальный"_a);
  res->Add("dupHorz", "Горизонтальный"_a);
  res->Add("dupSimpl", "Не использовать"_a);
  // States that there is no style, as a phrase that can stand in a list beside real style names. A
  // style given this very name would look the same to the user.
  res->Add("dsNoStyle", "Нет стиля"_a);
  // The unit names here stand without a colon. The XML has the first three again under 3018 to
  // 3020, with a colon, as labels in front of a value. The two forms are separate entries, so that
  // neither use has to add or strip punctuation, and a changed unit name needs both edited.
  res->Add("dsCm", "Сантиметры"_a);
  res->Add("dsInch", "Дюймы"_a);
  // The key and the wording need not agree: the text is the Russian word for dots, the same one as
  // in 3020. Lookups depend on the key, so the text can be reworded without touching the code that
  // asks for it.
  res->Add("dsPix", "Точки"_a);
  // The fourth unit, characters, has no matching label beside 3018 to 3020, so its name is changed
  // here alone.
  res->Add("dsChars", "Символы"_a);
  // The %s takes the text that was searched for: a search for "abc" gives "Текст 'abc' не найден".
  // As with the replace question, a rewording must keep the one placeholder, though it may move
  // within the sentence.
  res->Add("dsTextNotFound", "Текст '%s' не найден"_a);
  // Two sentences in a fixed order: first the warning that all the code will be cleared, then the
  // question whether to go on. The answer applies to the second, so a rewording has to keep it a
  // question that yes or no can answer, with yes meaning that the code is lost.
  res->Add("dsClearScript", "Это очистит весь код. Продолжить?"_a);
  // The three dots follow the usual convention for a command that asks for more input before it
  // acts, as in 2380 or 2384. They are part of the stored text, so code that shows it must not add
  // its own.
  res->Add("dsColorOth", "Цвет..."_a);
}
