/*
 * Supplies the Russian one-line descriptions of object properties and loads them into the engine's
 * shared string resources the first time they are found missing. Each entry is named "prop" plus
 * the property name, and some add a dot and a class name to give wording for that class: propColor
 * describes an object's colour, propColor.TktxFrame the colour of its frame. The entries travel as
 * one XML document, so they are added together or not at all. The function keeps no record of its
 * own and judges by what the resources answer for one of these names.
 */
#include "report/designer/ktxrcInsp.h"

#include "report/engine/ktxRes.h"

namespace {

// The texts in UTF-8, as the resources read them.
const char* const kInspectorTexts = R"xml(<?xml version="1.1" encoding="utf-8"?>
<Resources CodePage="1251">
<StrRes Name="propActive" Text="Определяет, открыт ли набор данных"/>
<StrRes Name="propActive.TktxHighlight" Text="Включает выделение объекта по условию"/>
<StrRes Name="propAliasName" Text="Псевдоним базы данных"/>
<StrRes Name="propAlign" Text="Выравнивание объекта относительно бэнда"/>
<StrRes Name="propAlignment" Text="Выравнивание текста"/>
<StrRes Name="propAllowAllUp" Text="Позволяет отжать все кнопки группы"/>
<StrRes Name="propAllowEdit" Text="Разрешает редактирование в окне просмотра"/>
<StrRes Name="propAllowExpressions" Text="Разрешает выражения в тексте объекта"/>
<StrRes Name="propAllowGrayed" Text="Разрешает третье (неопределённое) состояние"/>
<StrRes Name="propAllowHTMLTags" Text="Разрешает HTML-теги в тексте"/>
<StrRes Name="propAllowSplit" Text="Разрешает разрывать бэнд между страницами"/>
<StrRes Name="propAuthor" Text="Автор отчёта"/>
<StrRes Name="propAutoSize.TktxPictureView" Text="Подгоняет размер объекта под размер рисунка"/>
<StrRes Name="propAutoWidth" Text="Подгоняет ширину объекта под ширину текста"/>
<StrRes Name="propBackPicture" Text="Фоновый рисунок страницы"/>
<StrRes Name="propBarType" Text="Тип штрихкода"/>
<StrRes Name="propBevelInner" Text="Вид внутренней рамки"/>
<StrRes Name="propBevelOuter" Text="Вид внешней рамки"/>
<StrRes Name="propBevelWidth" Text="Ширина рамки"/>
<StrRes Name="propBorder" Text="Показывать ли рамку"/>
<StrRes Name="propBorderStyle" Text="Стиль границы окна"/>
<StrRes Name="propBottomMargin" Text="Нижнее поле страницы"/>
<StrRes Name="propBrushStyle" Text="Стиль заливки объекта"/>
<StrRes Name="propCalcCheckSum" Text="Вычислять контрольную сумму штрихкода"/>
<StrRes Name="propCancel" Text="Кнопка срабатывает при нажатии Esc"/>
<StrRes Name="propCaption" Text="Заголовок объекта"/>
<StrRes Name="propCellFields" Text="Поля ячеек кросс-таблицы"/>
<StrRes Name="propCellLevels" Text="Число уровней ячеек"/>
<StrRes Name="propCenter" Text="Центрирует рисунок в объекте"/>
<StrRes Name="propCharset" Text="Кодировка шрифта"/>
<StrRes Name="propCharSpacing" Text="Межсимвольный интервал"/>
<StrRes Name="propCheckColor" Text="Цвет флажка"/>
<StrRes Name="propChecked" Text="Состояние флажка"/>
<StrRes Name="propCheckStyle" Text="Вид флажка"/>
<StrRes Name="propChild" Text="Дочерний бэнд"/>
<StrRes Name="propClipped" Text="Обрезает текст по границам объекта"/>
<StrRes Name="propCollate" Text="Печатать копии по порядку"/>
<StrRes Name="propColor.TFont" Text="Цвет шрифта"/>
<StrRes Name="propColor" Text="Цвет объекта"/>
<StrRes Name="propColor.TktxFrame" Text="Цвет рамки"/>
<StrRes Name="propColor.TktxHighlight" Text="Цвет фона при выделении"/>
<StrRes Name="propColumnFields" Text="Поля столбцов кросс-таблицы"/>
<StrRes Name="propColumnGap" Text="Промежуток между колонками"/>
<StrRes Name="propColumnLevels" Text="Число уровней столбцов"/>
<StrRes Name="propColumns" Text="Число колонок"/>
<StrRes Name="propColumnWidth" Text="Ширина колонки"/>
<StrRes Name="propCondition" Text="Условие группировки"/>
<StrRes Name="propCondition.TktxHighlight" Text="Условие выделения"/>
<StrRes Name="propConnected" Text="Определяет, подключена ли база данных"/>
<StrRes Name="propConvertNulls" Text="Преобразовывать пустые значения в 0 или пустую строку"/>
<StrRes Name="propCopies" Text="Число копий"/>
<StrRes Name="propCursor" Text="Вид курсора над объектом в окне просмотра"/>
<StrRes Name="propDatabaseName" Text="Имя базы данных"/>
<StrRes Name="propDataField" Text="Имя поля БД, к которому привязан объект"/>
<StrRes Name="propDataSet" Text="Набор данных, к которому привязан объект"/>
<StrRes Name="propDate" Text="Дата"/>
<StrRes Name="propDateFormat" Text="Формат даты"/>
<StrRes Name="propDecimalSeparator" Text="Десятичный разделитель"/>
<StrRes Name="propDefault" Text="Кнопка срабатывает при нажатии Enter"/>
<StrRes Name="propDefHeight" Text="Высота по умолчанию"/>
<StrRes Name="propDescription.TktxReportOptions" Text="Описание отчёта"/>
<StrRes Name="propDescription" Text="Описание"/>
<StrRes Name="propDiagonal" Text="Диагональная линия"/>
<StrRes Name="propDisplayFormat" Text="Формат отображения значения"/>
<StrRes Name="propDoublePass" Text="Строить отчёт в два прохода"/>
<StrRes Name="propDown" Text="Состояние кнопки"/>
<StrRes Name="propDownThenAcross" Text="Печатать колонки сначала вниз, затем поперёк"/>
<StrRes Name="propDriverName" Text="Имя драйвера базы данных"/>
<StrRes Name="propDropShadow" Text="Отбрасывает тень"/>
<StrRes Name="propDuplex" Text="Двусторонняя печать"/>
<StrRes Name="propEditMask" Text="Маска ввода"/>
<StrRes Name="propEnabled" Text="Определяет, доступен ли объект"/>
<StrRes Name="propEngineOptions" Text="Параметры построения отчёта"/>
<StrRes Name="propExpression" Text="Выражение"/>
<StrRes Name="propExpressionDelimiters" Text="Символы, ограничивающие выражения в тексте"/>
<StrRes Name="propFieldAliases" Text="Псевдонимы полей"/>
<StrRes Name="propFilter" Text="Фильтр набора данных"/>
<StrRes Name="propFiltered" Text="Включает фильтр"/>
<StrRes Name="propFlowTo" Text="Объект, в который переносится не уместившийся текст"/>
<StrRes Name="propFont" Text="Шрифт объекта"/>
<StrRes Name="propFooterAfterEach" Text="Печатать подвал после каждой записи"/>
<StrRes Name="propFormatStr" Text="Строка формата"/>
<StrRes Name="propFrame" Text="Рамка объекта"/>
<StrRes Name="propGapX" Text="Отступ текста по горизонтали"/>
<StrRes Name="propGapY" Text="Отступ текста по вертикали"/>
<StrRes Name="propGlyph" Text="Рисунок кнопки"/>
<StrRes Name="propGroupIndex" Text="Номер группы"/>
<StrRes Name="propHAlign" Text="Горизонтальное выравнивание текста"/>
<StrRes Name="propHeight" Text="Высота объекта"/>
<StrRes Name="propHideZeros" Text="Скрывать нулевые значения"/>
<StrRes Name="propHighlight" Text="Выделение объекта по условию"/>
<StrRes Name="propIndexName" Text="Имя индекса"/>
<StrRes Name="propInitString" Text="Строка инициализации принтера"/>
<StrRes Name="propItems" Text="Элементы списка"/>
<StrRes Name="propKeepAspectRatio" Text="Сохранять пропорции рисунка"/>
<StrRes Name="propKeepChild" Text="Печатать дочерний бэнд вместе с родительским"/>
<StrRes Name="propKeepFooter" Text="Печатать подвал вместе с последней записью"/>
<StrRes Name="propKeepHeader" Text="Печатать заголовок вместе с первой записью"/>
<StrRes Name="propKeepTogether" Text="Печатать группу на одной странице"/>
<StrRes Name="propKind.TktxFormat" Text="Вид формата"/>
<StrRes Name="propKind" Text="Вид объекта"/>
<StrRes Name="propLargeDesignHeight" Text="Увеличенная высота страницы в дизайнере"/>
<StrRes Name="propLayout" Text="Расположение рисунка на кнопке"/>
<StrRes Name="propLeft" Text="Координата Х объекта"/>
<StrRes Name="propLeftMargin" Text="Левое поле страницы"/>
<StrRes Name="propLines" Text="Строки текста"/>
<StrRes Name="propLineSpacing" Text="Межстрочный интервал"/>
<StrRes Name="propLoginPrompt" Text="Запрашивать имя пользователя и пароль"/>
<StrRes Name="propMargin" Text="Отступ"/>
<StrRes Name="propMaster" Text="Главный набор данных"/>
<StrRes Name="propMasterFields" Text="Поля связи с главным набором данных"/>
<StrRes Name="propMaxLength" Text="Максимальная длина текста"/>
<StrRes Name="propMaxWidth" Text="Максимальная ширина"/>
<StrRes Name="propMemo" Text="Текст объекта"/>
<StrRes Name="propMinWidth" Text="Минимальная ширина"/>
<StrRes Name="propMirrorMargins" Text="Зеркальные поля на чётных страницах"/>
<StrRes Name="propModalResult" Text="Результат, который возвращает кнопка"/>
<StrRes Name="propName.TFont" Text="Имя шрифта"/>
<StrRes Name="propName.TktxReportOptions" Text="Название отчёта"/>
<StrRes Name="propName" Text="Имя объекта"/>
<StrRes Name="propNumGlyphs" Text="Число рисунков кнопки"/>
<StrRes Name="propOpenDataSource" Text="Открывать набор данных перед построением"/>
<StrRes Name="propOrientation" Text="Ориентация страницы"/>
<StrRes Name="propOutlineText" Text="Текст элемента дерева отчёта"/>
<StrRes Name="propOutlineVisible" Text="Показывать дерево отчёта"/>
<StrRes Name="propOutlineWidth" Text="Ширина дерева отчёта"/>
<StrRes Name="propPageNumbers.TktxPrintOptions" Text="Номера печатаемых страниц"/>
<StrRes Name="propPaperHeight" Text="Высота бумаги"/>
<StrRes Name="propPaperWidth" Text="Ширина бумаги"/>
<StrRes Name="propParagraphGap" Text="Отступ первой строки абзаца"/>
<StrRes Name="propParams.TktxBDEDatabase" Text="Параметры подключения"/>
<StrRes Name="propParams" Text="Параметры запроса"/>
<StrRes Name="propParentFont" Text="Брать шрифт родительского объекта"/>
<StrRes Name="propPassword" Text="Пароль"/>
<StrRes Name="propPasswordChar" Text="Символ, заменяющий вводимый текст"/>
<StrRes Name="propPicture" Text="Рисунок"/>
<StrRes Name="propPicture.TktxReportOptions" Text="Рисунок отчёта"/>
<StrRes Name="propPosition" Text="Положение окна"/>
<StrRes Name="propPreviewOptions" Text="Параметры окна просмотра"/>
<StrRes Name="propPrintable" Text="Определяет, печатается ли объект"/>
<StrRes Name="propPrintChildIfInvisible" Text="Печатать дочерний бэнд, если родительский невидим"/>
<StrRes Name="propPrinter" Text="Принтер"/>
<StrRes Name="propPrintIfDetailEmpty" Text="Печатать, даже если подчинённый набор данных пуст"/>
<StrRes Name="propPrintIfEmpty" Text="Печатать страницу, даже если набор данных пуст"/>
<StrRes Name="propPrintOnFirstPage" Text="Печатать на первой странице"/>
<StrRes Name="propPrintOnLastPage" Text="Печатать на последней странице"/>
<StrRes Name="propPrintOnParent" Text="Печатать на родительском объекте"/>
<StrRes Name="propPrintOnPreviousPage" Text="Печатать на предыдущей странице"/>
<StrRes Name="propPrintOptions" Text="Параметры печати"/>
<StrRes Name="propPrintPages" Text="Какие страницы печатать"/>
<StrRes Name="propRangeBegin" Text="Начало диапазона записей"/>
<StrRes Name="propRangeEnd" Text="Конец диапазона записей"/>
<StrRes Name="propRangeEndCount" Text="Число записей в диапазоне"/>
<StrRes Name="propReadOnly" Text="Только для чтения"/>
<StrRes Name="propRepeatHeaders" Text="Повторять заголовки на новой странице"/>
<StrRes Name="propReportOptions" Text="Параметры отчёта"/>
<StrRes Name="propReprintOnNewPage" Text="Печатать заново на новой странице"/>
<StrRes Name="propRestrictions" Text="Ограничения на изменение объекта"/>
<StrRes Name="propRightMargin" Text="Правое поле страницы"/>
<StrRes Name="propRotation.TktxBarCodeView" Text="Поворот штрихкода"/>
<StrRes Name="propRotation" Text="Поворот текста"/>
<StrRes Name="propRowCount" Text="Число записей"/>
<StrRes Name="propRowFields" Text="Поля строк кросс-таблицы"/>
<StrRes Name="propRowLevels" Text="Число уровней строк"/>
<StrRes Name="propRTLReading" Text="Текст справа налево"/>
<StrRes Name="propSessionName" Text="Имя сессии"/>
<StrRes Name="propShadowColor" Text="Цвет тени"/>
<StrRes Name="propShadowWidth" Text="Ширина тени"/>
<StrRes Name="propShape" Text="Вид фигуры"/>
<StrRes Name="propShiftMode" Text="Режим сдвига объекта"/>
<StrRes Name="propShowColumnHeader" Text="Показывать заголовки столбцов"/>
<StrRes Name="propShowColumnTotal" Text="Показывать итоги по столбцам"/>
<StrRes Name="propShowDialog" Text="Показывать диалог"/>
<StrRes Name="propShowRowHeader" Text="Показывать заголовки строк"/>
<StrRes Name="propShowRowTotal" Text="Показывать итоги по строкам"/>
<StrRes Name="propShowText" Text="Показывать текст штрихкода"/>
<StrRes Name="propSize" Text="Размер"/>
<StrRes Name="propSorted" Text="Сортировать элементы"/>
<StrRes Name="propSpacing" Text="Промежуток между рисунком и текстом"/>
<StrRes Name="propSQL" Text="Текст SQL-запроса"/>
<StrRes Name="propStartNewPage" Text="Начинать с новой страницы"/>
<StrRes Name="propStretch" Text="Растягивать рисунок по размеру объекта"/>
<StrRes Name="propStretched" Text="Растягивать объект по содержимому"/>
<StrRes Name="propStretchMode" Text="Режим растягивания объекта"/>
<StrRes Name="propStyle.TFont" Text="Стиль шрифта"/>
<StrRes Name="propStyle" Text="Стиль объекта"/>
<StrRes Name="propStyle.TktxFrame" Text="Стиль линии рамки"/>
<StrRes Name="propSuppressRepeated" Text="Не печатать повторяющиеся значения"/>
<StrRes Name="propTableName" Text="Имя таблицы"/>
<StrRes Name="propTag" Text="Число, связанное с объектом"/>
<StrRes Name="propTagStr" Text="Строка, связанная с объектом"/>
<StrRes Name="propText" Text="Текст"/>
<StrRes Name="propTitleBeforeHeader" Text="Печатать заголовок отчёта перед заголовком страницы"/>
<StrRes Name="propTop" Text="Координата Y объекта"/>
<StrRes Name="propTopMargin" Text="Верхнее поле страницы"/>
<StrRes Name="propTyp" Text="Какие линии рамки видны"/>
<StrRes Name="propUnderlines" Text="Линовать текст"/>
<StrRes Name="propURL" Text="Ссылка объекта"/>
<StrRes Name="propUserName" Text="Имя пользователя"/>
<StrRes Name="propVAlign" Text="Вертикальное выравнивание текста"/>
<StrRes Name="propVersionBuild" Text="Номер сборки"/>
<StrRes Name="propVersionMajor" Text="Основной номер версии"/>
<StrRes Name="propVersionMinor" Text="Дополнительный номер версии"/>
<StrRes Name="propVersionRelease" Text="Номер выпуска"/>
<StrRes Name="propVisible" Text="Определяет, видим ли объект"/>
<StrRes Name="propWidth" Text="Ширина объекта"/>
<StrRes Name="propWidth.TktxFrame" Text="Толщина линии рамки"/>
<StrRes Name="propWindowState" Text="Состояние окна"/>
<StrRes Name="propWordBreak" Text="Переносить слова по слогам"/>
<StrRes Name="propWordWrap" Text="Переносить текст по словам"/>
<StrRes Name="propZoom.TktxBarCodeView" Text="Масштаб штрихкода"/>
<StrRes Name="propConnectionName" Text="Имя подключения"/>
<StrRes Name="propCurve" Text="Скругление углов"/>
<StrRes Name="propDrillDown" Text="Детализация группы в окне просмотра"/>
<StrRes Name="propFontStyle" Text="Стиль шрифта"/>
<StrRes Name="propHideIfSingleDataRecord" Text="Скрывать, если в группе одна запись"/>
<StrRes Name="propOutlineExpand" Text="Раскрывать дерево отчёта"/>
<StrRes Name="propPlainCells" Text="Печатать ячейки без группировки"/>
<StrRes Name="propPrintMode" Text="Режим печати"/>
<StrRes Name="propPrintOnSheet" Text="Печатать на листе"/>
<StrRes Name="propResetPageNumbers" Text="Начинать нумерацию страниц заново"/>
<StrRes Name="propReverse" Text="Обратный порядок"/>
<StrRes Name="propShowFooterIfDrillDown" Text="Показывать подвал при детализации"/>
<StrRes Name="propSizeMode" Text="Режим размера"/>
<StrRes Name="propVersion" Text="Версия"/>
<StrRes Name="propWideBarRatio" Text="Отношение ширины широкой полосы к узкой"/>
<StrRes Name="propWysiwyg" Text="Показывать текст так, как он будет напечатан"/>
<StrRes Name="propArrowEnd" Text="Стрелка в конце линии"/>
<StrRes Name="propArrowLength" Text="Длина стрелки"/>
<StrRes Name="propArrowSolid" Text="Закрашивать стрелку"/>
<StrRes Name="propArrowStart" Text="Стрелка в начале линии"/>
<StrRes Name="propArrowWidth" Text="Ширина стрелки"/>
<StrRes Name="propCloseDataSource" Text="Закрывать набор данных после построения"/>
<StrRes Name="propDatabase" Text="База данных"/>
<StrRes Name="propIndexFieldNames" Text="Поля индекса"/>
<StrRes Name="propCommandTimeOut" Text="Время ожидания выполнения команды"/>
<StrRes Name="propExpandDrillDown" Text="Раскрывать детализацию"/>
<StrRes Name="propWysiwyg.TktxMemoView" Text="Показывать текст так, как он будет напечатан"/>
<StrRes Name="propLeftLine" Text="Левая линия рамки"/>
<StrRes Name="propTopLine" Text="Верхняя линия рамки"/>
<StrRes Name="propRightLine" Text="Правая линия рамки"/>
<StrRes Name="propBottomLine" Text="Нижняя линия рамки"/>
<StrRes Name="propColor.TktxFrameLine" Text="Цвет линии"/>
<StrRes Name="propStyle.TktxFrameLine" Text="Стиль линии"/>
<StrRes Name="propWidth.TktxFrameLine" Text="Толщина линии"/>
<StrRes Name="propFileLink" Text="Файл или выражение, из которого берётся рисунок"/>
<StrRes Name="propEndlessWidth" Text="Бесконечная ширина страницы"/>
<StrRes Name="propEndlessHeight" Text="Бесконечная высота страницы"/>
<StrRes Name="propAddHeight" Text="Добавочная высота"/>
<StrRes Name="propAddWidth" Text="Добавочная ширина"/>
<StrRes Name="propAllowDuplicates" Text="Разрешает повторяющиеся значения"/>
<StrRes Name="propJoinEqualCells" Text="Объединять одинаковые ячейки"/>
<StrRes Name="propNextCross" Text="Следующая кросс-таблица"/>
<StrRes Name="propNextCrossGap" Text="Промежуток до следующей кросс-таблицы"/>
<StrRes Name="propShowCorner" Text="Показывать угол кросс-таблицы"/>
<StrRes Name="propSuppressNullRecords" Text="Не печатать пустые записи"/>
<StrRes Name="propShowTitle" Text="Показывать заголовок"/>
<StrRes Name="propAutoSize" Text="Подгоняет размер объекта под содержимое"/>
<StrRes Name="propShowHint" Text="Показывать подсказку"/>
<StrRes Name="propHint" Text="Подсказка"/>
<StrRes Name="propPaperSize" Text="Размер бумаги"/>
<StrRes Name="propPageCount" Text="Число страниц"/>
<StrRes Name="propBackPictureVisible" Text="Показывать фоновый рисунок"/>
<StrRes Name="propBackPicturePrintable" Text="Печатать фоновый рисунок"/>
<StrRes Name="propHightQuality" Text="Высокое качество"/>
<StrRes Name="propLockType" Text="Specifies the lock type to use when opening a dataset"/>
<StrRes Name="propIgnoreDupParams" Text="Не учитывать повторяющиеся параметры"/>
<StrRes Name="propTransparent" Text="Прозрачный фон"/>
<StrRes Name="propTransparentColor" Text="Прозрачный цвет"/>
<StrRes Name="propIgnoreNulls" Text="Не учитывать пустые значения"/>
<StrRes Name="propShowClildIfDrillDown" Text="Показывать дочерний бэнд при детализации"/>
</Resources>
)xml";

}  // namespace

// Call this before hints are read, and again after the resources are replaced; repeated calls cost
// one lookup once the texts are in. The object from GetResources is used only during the call and
// is not released here. A new property needs only another entry in the XML, with no change to this
// function. A class-specific entry is a separate name, not an override inside the plain one:
// propWidth and propWidth.TktxFrame both exist, while propPageNumbers.TktxPrintOptions has no
// plain counterpart, so a lookup of bare propPageNumbers finds nothing in this table.
void ktxRegisterInspectorHints() {
  // Resources made anew (another language) lack the texts until asked again.
  TktxResources* resources = GetResources();
  // The plain propName entry stands for the whole set; propName.TFont and
  // propName.TktxReportOptions are different names and play no part in the test. Before loading,
  // Get("propName") returns "propName", the two sides match and the XML is added; after it, the
  // answer is "Имя объекта" and the branch is skipped. Renaming or dropping that entry, or giving
  // it a text equal to its name, would make the test succeed on each call and parse the full table
  // again. If another source defines propName first, none of these hints are added, so the name
  // has to belong to this table alone.
  if (resources->Get("propName") == "propName")
    resources->AddXML(kInspectorTexts);
}
