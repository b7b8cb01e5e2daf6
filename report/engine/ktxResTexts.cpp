#include "report/engine/ktxResTexts.h"

// The engine's general texts: dialogs, preview, printing, messages, band and
// bar code kinds, and the script interpreter's messages.
const char* const kEngineResourceTexts = R"xml(<?xml version="1.1" encoding="utf-8"?>
<Resources CodePage="1251">
<StrRes Name="1" Text="ОК"/>
<StrRes Name="2" Text="Отмена"/>
<StrRes Name="3" Text="Все"/>
<StrRes Name="4" Text="Текущая"/>
<StrRes Name="5" Text="Номера:"/>
<StrRes Name="6" Text="Разрывы страниц"/>
<StrRes Name="7" Text="Страницы"/>
<StrRes Name="8" Text="Опции"/>
<StrRes Name="9" Text="Введите номера и/или диапазоны страниц, разделенные запятыми. Например, 1,3,5-12"/>
<StrRes Name="100" Text="Предварительный просмотр"/>
<StrRes Name="101" Text="Печать"/>
<StrRes Name="102" Text="Печать"/>
<StrRes Name="103" Text="Открыть"/>
<StrRes Name="104" Text="Открыть"/>
<StrRes Name="105" Text="Сохранить"/>
<StrRes Name="106" Text="Сохранить"/>
<StrRes Name="107" Text="Экспорт"/>
<StrRes Name="108" Text="Экспорт"/>
<StrRes Name="109" Text="Найти"/>
<StrRes Name="110" Text="Найти"/>
<StrRes Name="111" Text="Во весь экран"/>
<StrRes Name="112" Text="Во весь экран"/>
<StrRes Name="113" Text="Одна страница"/>
<StrRes Name="114" Text="Одна страница"/>
<StrRes Name="115" Text="Две страницы"/>
<StrRes Name="116" Text="Две страницы"/>
<StrRes Name="117" Text="Закрыть"/>
<StrRes Name="118" Text="Закрыть окно просмотра"/>
<StrRes Name="119" Text="Масштаб"/>
<StrRes Name="120" Text="Поля"/>
<StrRes Name="121" Text="Свойства страницы"/>
<StrRes Name="122" Text="Свойства"/>
<StrRes Name="123" Text="Настройки страницы"/>
<StrRes Name="124" Text="Увеличить"/>
<StrRes Name="125" Text="Увеличить"/>
<StrRes Name="126" Text="Уменьшить"/>
<StrRes Name="127" Text="Уменьшить"/>
<StrRes Name="128" Text="Дерево"/>
<StrRes Name="129" Text="Дерево отчета"/>
<StrRes Name="130" Text="Миниатюры"/>
<StrRes Name="131" Text="Миниатюры"/>
<StrRes Name="132" Text="Правка"/>
<StrRes Name="133" Text="Редактировать страницу"/>
<StrRes Name="134" Text="Первая"/>
<StrRes Name="135" Text="На первую страницу"/>
<StrRes Name="136" Text="Предыдущая"/>
<StrRes Name="137" Text="На предыдущую страницу"/>
<StrRes Name="138" Text="Следующая"/>
<StrRes Name="139" Text="На следующую страницу"/>
<StrRes Name="140" Text="Последняя"/>
<StrRes Name="141" Text="На последнюю страницу"/>
<StrRes Name="142" Text="Номер страницы"/>
<StrRes Name="150" Text="Во весь экран"/>
<StrRes Name="151" Text="Сохранить в PDF"/>
<StrRes Name="152" Text="Отослать по E-mail"/>
<StrRes Name="zmPageWidth" Text="По ширине"/>
<StrRes Name="zmWholePage" Text="Страница целиком"/>
<StrRes Name="200" Text="Печать"/>
<StrRes Name="201" Text="Принтер"/>
<StrRes Name="202" Text="Страницы"/>
<StrRes Name="203" Text="Количество"/>
<StrRes Name="204" Text="Разобрать по копиям"/>
<StrRes Name="205" Text="Копии"/>
<StrRes Name="206" Text="Печатать"/>
<StrRes Name="207" Text="Прочее"/>
<StrRes Name="208" Text="Где:"/>
<StrRes Name="209" Text="Свойства..."/>
<StrRes Name="210" Text="Печать в файл"/>
<StrRes Name="211" Text="Порядок"/>
<StrRes Name="212" Text="Имя:"/>
<StrRes Name="213" Text="Режим печати"/>
<StrRes Name="214" Text="Печатать на листе"/>
<StrRes Name="216" Text="Дуплекс"/>
<StrRes Name="ppAll" Text="Все страницы"/>
<StrRes Name="ppOdd" Text="Нечетные страницы"/>
<StrRes Name="ppEven" Text="Четные страницы"/>
<StrRes Name="pgDefault" Text="По умолчанию"/>
<StrRes Name="pmDefault" Text="По умолчанию"/>
<StrRes Name="pmSplit" Text="Разрезать большие страницы"/>
<StrRes Name="pmJoin" Text="Объединять маленькие страницы"/>
<StrRes Name="pmScale" Text="Масштабировать"/>
<StrRes Name="poDirect" Text="Прямой (1-9)"/>
<StrRes Name="poReverse" Text="Обратный (9-1)"/>
<StrRes Name="300" Text="Искать текст"/>
<StrRes Name="301" Text="Текст:"/>
<StrRes Name="302" Text="Настройки поиска"/>
<StrRes Name="303" Text="Заменить"/>
<StrRes Name="304" Text="Искать с начала"/>
<StrRes Name="305" Text="Различать регистр"/>
<StrRes Name="400" Text="Настройки страницы"/>
<StrRes Name="401" Text="Ширина"/>
<StrRes Name="402" Text="Высота"/>
<StrRes Name="403" Text="Размер"/>
<StrRes Name="404" Text="Ориентация"/>
<StrRes Name="405" Text="Левое"/>
<StrRes Name="406" Text="Верхнее"/>
<StrRes Name="407" Text="Правое"/>
<StrRes Name="408" Text="Нижнее"/>
<StrRes Name="409" Text="Поля"/>
<StrRes Name="410" Text="Портретная"/>
<StrRes Name="411" Text="Альбомная"/>
<StrRes Name="412" Text="Прочее"/>
<StrRes Name="413" Text="Применить к текущей странице"/>
<StrRes Name="414" Text="Применить ко всем страницам"/>
<StrRes Name="500" Text="Печать"/>
<StrRes Name="501" Text="Принтер"/>
<StrRes Name="502" Text="Страницы"/>
<StrRes Name="503" Text="Копии"/>
<StrRes Name="504" Text="Количество"/>
<StrRes Name="505" Text="Порт:"/>
<StrRes Name="506" Text="Печатать в файл"/>
<StrRes Name="507" Text="Печать в файл"/>
<StrRes Name="508" Text="Перевод страницы после каждой страницы"/>
<StrRes Name="509" Text="Кодовая страница OEM"/>
<StrRes Name="510" Text="Файл печати (*.prn)|*.prn"/>
<StrRes Name="mbConfirm" Text="Подтверждение"/>
<StrRes Name="mbError" Text="Ошибка"/>
<StrRes Name="mbInfo" Text="Информация"/>
<StrRes Name="xrCantFindClass" Text="Не удалось найти класс"/>
<StrRes Name="ctString" Text="Строки"/>
<StrRes Name="ctDate" Text="Дата и время"/>
<StrRes Name="ctConv" Text="Конвертирование"/>
<StrRes Name="ctFormat" Text="Форматирование"/>
<StrRes Name="ctMath" Text="Математические"/>
<StrRes Name="ctOther" Text="Прочие"/>
<StrRes Name="ctAggregate" Text="Агрегатные"/>
<StrRes Name="prVirtual" Text="Виртуальный"/>
<StrRes Name="prDefault" Text="По умолчанию"/>
<StrRes Name="prCustom" Text="Пользовательский"/>
<StrRes Name="enUnconnHeader" Text="Не подключенный header/footer"/>
<StrRes Name="enUnconnGroup" Text="Нет дата-бэнда для группы"/>
<StrRes Name="enUnconnGFooter" Text="Нет заголовка группы"/>
<StrRes Name="enBandPos" Text="Неправильно расположен бэнд:"/>
<StrRes Name="dbNotConn" Text="Компонент %s не подключен к данным"/>
<StrRes Name="dbFldNotFound" Text="Поле не найдено:"/>
<StrRes Name="clDSNotIncl" Text="(компонент не включен в Report.DataSets)"/>
<StrRes Name="clUnknownVar" Text="Неизвестная переменная или поле БД:"/>
<StrRes Name="clCircularVar" Text="Переменная ссылается сама на себя:"/>
<StrRes Name="clScrError" Text="Ошибка в скрипте %s: %s"/>
<StrRes Name="clDSNotExist" Text="Не найден набор данных %s"/>
<StrRes Name="clErrors" Text="Были обнаружены следующие ошибки:"/>
<StrRes Name="clDamagedPreparedReport" Text="Файл подготовленного отчёта повреждён:"/>
<StrRes Name="clParentCycle" Text="Родительский отчёт не загружен: шаблоны наследуют друг друга по кругу:"/>
<StrRes Name="clParentNotLoaded" Text="Родительский отчёт не загружен:"/>
<StrRes Name="clExprError" Text="Ошибка в выражении"/>
<StrRes Name="clKP3files" Text="Готовый отчет"/>
<StrRes Name="clSaving" Text="Сохраняется файл..."/>
<StrRes Name="clCancel" Text="Отмена"/>
<StrRes Name="clClose" Text="Закрыть"/>
<StrRes Name="clPrinting" Text="Печатается страница"/>
<StrRes Name="clLoading" Text="Загружается файл..."/>
<StrRes Name="clPageOf" Text="Страница %d из %d"/>
<StrRes Name="clFirstPass" Text="Первый проход: страница "/>
<StrRes Name="clNoPrinters" Text="В вашей системе не установлено принтеров"/>
<StrRes Name="clDecompressError" Text="Ошибка распаковки данных"/>
<StrRes Name="crFillMx" Text="Заполняется cross-tab..."/>
<StrRes Name="crBuildMx" Text="Строится cross-tab..."/>
<StrRes Name="prRunningFirst" Text="Первый проход: страница %d"/>
<StrRes Name="prRunning" Text="Готовится страница %d"/>
<StrRes Name="prPrinting" Text="Печатается страница %d"/>
<StrRes Name="prExporting" Text="Экспорт страницы %d"/>
<StrRes Name="uCm" Text="см"/>
<StrRes Name="uInch" Text="in"/>
<StrRes Name="uPix" Text="px"/>
<StrRes Name="uChar" Text="chr"/>
<StrRes Name="dupDefault" Text="По умолчанию"/>
<StrRes Name="dupVert" Text="Вертикальный"/>
<StrRes Name="dupHorz" Text="Горизонтальный"/>
<StrRes Name="dupSimpl" Text="Не использовать"/>
<StrRes Name="SLangNotFound" Text="Язык '%s' не найден"/>
<StrRes Name="SInvalidLanguage" Text="Ошибка в описании языка"/>
<StrRes Name="SIdRedeclared" Text="Идентификатор переопределен: "/>
<StrRes Name="SUnknownType" Text="Неизвестный тип: "/>
<StrRes Name="SIncompatibleTypes" Text="Несовместимые типы"/>
<StrRes Name="SIdUndeclared" Text="Неопределенный идентификатор: "/>
<StrRes Name="SClassRequired" Text="Ожидается класс"/>
<StrRes Name="SIndexRequired" Text="Ожидается индекс"/>
<StrRes Name="SStringError" Text="Строка не имеет свойств или методов"/>
<StrRes Name="SClassError" Text="Класс %s не содержит свойства по умолчанию"/>
<StrRes Name="SArrayRequired" Text="Ожидается массив"/>
<StrRes Name="SVarRequired" Text="Ожидается переменная"/>
<StrRes Name="SNotEnoughParams" Text="Недостаточно параметров"/>
<StrRes Name="STooManyParams" Text="Слишком много параметров"/>
<StrRes Name="SLeftCantAssigned" Text="Левая часть выражения не может быть присвоена"/>
<StrRes Name="SForError" Text="Переменная цикла FOR должна быть числовой"/>
<StrRes Name="SEventError" Text="Обработчик события должен быть процедурой"/>
<StrRes Name="600" Text="Раскрыть все"/>
<StrRes Name="5000" Text="Пароль"/>
<StrRes Name="5001" Text="Введите пароль:"/>
<StrRes Name="601" Text="Свернуть все"/>
<StrRes Name="clStrNotFound" Text="Текст не найден"/>
<StrRes Name="clCantRen" Text="Невозможно переименовать %s, объект был объявлен в родительском отчёте"/>
<StrRes Name="clCirRefNotAllow" Text="Circular child reference is not allowed"/>
<StrRes Name="clDupName" Text="Duplicate name"/>
<StrRes Name="clErrorInExp" Text="Error in Calc expression:"/>
<StrRes Name="expMtm" Text="Timeout expired"/>
<StrRes Name="erInvalidImg" Text="Invalid image format"/>
<StrRes Name="ReportTitle" Text="ReportTitle"/>
<StrRes Name="ReportSummary" Text="ReportSummary"/>
<StrRes Name="PageHeader" Text="PageHeader"/>
<StrRes Name="PageFooter" Text="PageFooter"/>
<StrRes Name="Header" Text="Header"/>
<StrRes Name="Footer" Text="Footer"/>
<StrRes Name="MasterData" Text="MasterData"/>
<StrRes Name="DetailData" Text="DetailData"/>
<StrRes Name="SubdetailData" Text="SubdetailData"/>
<StrRes Name="Data4" Text="Data4"/>
<StrRes Name="Data5" Text="Data5"/>
<StrRes Name="Data6" Text="Data6"/>
<StrRes Name="GroupHeader" Text="GroupHeader"/>
<StrRes Name="GroupFooter" Text="GroupFooter"/>
<StrRes Name="Child" Text="Child"/>
<StrRes Name="ColumnHeader" Text="ColumnHeader"/>
<StrRes Name="ColumnFooter" Text="ColumnFooter"/>
<StrRes Name="Overlay" Text="Overlay"/>
<StrRes Name="2_5_interleaved" Text="2_5_interleaved"/>
<StrRes Name="2_5_industrial" Text="2_5_industrial"/>
<StrRes Name="2_5_matrix" Text="2_5_matrix"/>
<StrRes Name="Code39" Text="Code39"/>
<StrRes Name="Code39 Extended" Text="Code39 Extended"/>
<StrRes Name="Code128A" Text="Code128A"/>
<StrRes Name="Code128B" Text="Code128B"/>
<StrRes Name="Code128C" Text="Code128C"/>
<StrRes Name="Code93" Text="Code93"/>
<StrRes Name="Code93 Extended" Text="Code93 Extended"/>
<StrRes Name="MSI" Text="MSI"/>
<StrRes Name="PostNet" Text="PostNet"/>
<StrRes Name="Codebar" Text="Codebar"/>
<StrRes Name="EAN8" Text="EAN8"/>
<StrRes Name="EAN13" Text="EAN13"/>
<StrRes Name="UPC_A" Text="UPC_A"/>
<StrRes Name="UPC_E0" Text="UPC_E0"/>
<StrRes Name="UPC_E1" Text="UPC_E1"/>
<StrRes Name="UPC Supp2" Text="UPC Supp2"/>
<StrRes Name="UPC Supp5" Text="UPC Supp5"/>
<StrRes Name="EAN128A" Text="EAN128A"/>
<StrRes Name="EAN128B" Text="EAN128B"/>
<StrRes Name="EAN128C" Text="EAN128C"/>
<StrRes Name="rpEditRep" Text="Редактировать отчет"/>
<StrRes Name="rpEditAlias" Text="Редактировать псевдонимы"/>
</Resources>
)xml";

// The export filters' texts: each numbered block serves one options dialog
// (caption, labels, save-dialog filter, default extension).
const char* const kExportResourceTexts = R"xml(<?xml version="1.1" encoding="utf-8"?>
<Resources CodePage="1251">
<StrRes Name="8000" Text="Экспорт в Excel"/>
<StrRes Name="8001" Text="Листы"/>
<StrRes Name="8002" Text="Картинки"/>
<StrRes Name="8003" Text="Объединять ячейки"/>
<StrRes Name="8004" Text="Быстрый экспорт"/>
<StrRes Name="8005" Text="WYSIWYG"/>
<StrRes Name="8006" Text="Как текст"/>
<StrRes Name="8007" Text="Фон"/>
<StrRes Name="8008" Text="Открыть Excel после экспорта"/>
<StrRes Name="8009" Text="Файл Excel (*.xlsx)|*.xlsx"/>
<StrRes Name="8010" Text=".xlsx"/>
<StrRes Name="8100" Text="Экспорт в Excel (XML)"/>
<StrRes Name="8101" Text="Стили"/>
<StrRes Name="8102" Text="WYSIWYG"/>
<StrRes Name="8103" Text="Фон"/>
<StrRes Name="8104" Text="Открыть Excel после экспорта"/>
<StrRes Name="8105" Text="Файл Excel XML (*.xls)|*.xls"/>
<StrRes Name="8106" Text=".xls"/>
<StrRes Name="8200" Text="Экспорт в HTML (табличный)"/>
<StrRes Name="8201" Text="Открыть после экспорта"/>
<StrRes Name="8202" Text="Стили"/>
<StrRes Name="8203" Text="Картинки"/>
<StrRes Name="8204" Text="Все в одной папке"/>
<StrRes Name="8205" Text="Фиксированная ширина"/>
<StrRes Name="8206" Text="Навигатор"/>
<StrRes Name="8207" Text="Многостраничный"/>
<StrRes Name="8208" Text="Браузер Mozilla"/>
<StrRes Name="8209" Text="Фон"/>
<StrRes Name="8210" Text="Файл HTML (*.html)|*.html"/>
<StrRes Name="8211" Text=".html"/>
<StrRes Name="8300" Text="Экспорт в изображение"/>
<StrRes Name="8301" Text="Параметры изображения"/>
<StrRes Name="8302" Text="Качество JPEG"/>
<StrRes Name="8303" Text="Разрешение (dpi)"/>
<StrRes Name="8304" Text="Отдельные файлы"/>
<StrRes Name="8305" Text="Монохромный"/>
<StrRes Name="8306" Text="Обрезать края"/>
<StrRes Name="8307" Text="Фон"/>
<StrRes Name="8308" Text="Открыть после экспорта"/>
<StrRes Name="8309" Text="Файл BMP (*.bmp)|*.bmp"/>
<StrRes Name="8310" Text=".bmp"/>
<StrRes Name="8311" Text="Файл JPEG (*.jpg)|*.jpg"/>
<StrRes Name="8312" Text=".jpg"/>
<StrRes Name="8313" Text="Нет"/>
<StrRes Name="8314" Text="Файл TIFF (*.tif)|*.tif"/>
<StrRes Name="8315" Text=".tif"/>
<StrRes Name="8316" Text="Файл PNG (*.png)|*.png"/>
<StrRes Name="8317" Text=".png"/>
<StrRes Name="8318" Text="Файл EMF (*.emf)|*.emf"/>
<StrRes Name="8319" Text=".emf"/>
<StrRes Name="8320" Text="Файл GIF (*.gif)|*.gif"/>
<StrRes Name="8321" Text=".gif"/>
<StrRes Name="8322" Text="Цветность"/>
<StrRes Name="8323" Text="Многостраничный TIFF"/>
<StrRes Name="8324" Text="Ширина"/>
<StrRes Name="8325" Text="Высота"/>
<StrRes Name="8326" Text="Масштаб"/>
<StrRes Name="8400" Text="Экспорт в текст (матричный принтер)"/>
<StrRes Name="8401" Text="Предварительный просмотр"/>
<StrRes Name="8402" Text="Масштаб по X"/>
<StrRes Name="8403" Text="Масштаб по Y"/>
<StrRes Name="8404" Text="Рамки"/>
<StrRes Name="8405" Text="Псевдографика"/>
<StrRes Name="8406" Text="Разрывы страниц"/>
<StrRes Name="8407" Text="Кодировка OEM"/>
<StrRes Name="8408" Text="Пустые строки"/>
<StrRes Name="8409" Text="Ведущие пробелы"/>
<StrRes Name="8410" Text="Файл текста (*.prn)|*.prn"/>
<StrRes Name="8411" Text=".prn"/>
<StrRes Name="8500" Text="Экспорт в RTF (табличный)"/>
<StrRes Name="8501" Text="Картинки"/>
<StrRes Name="8502" Text="WYSIWYG"/>
<StrRes Name="8503" Text="Открыть после экспорта"/>
<StrRes Name="8504" Text="Файл RTF (*.rtf)|*.rtf"/>
<StrRes Name="8505" Text=".rtf"/>
<StrRes Name="8600" Text="Экспорт в XML"/>
<StrRes Name="8601" Text="Стили"/>
<StrRes Name="8602" Text="WYSIWYG"/>
<StrRes Name="8603" Text="Фон"/>
<StrRes Name="8604" Text="Открыть после экспорта"/>
<StrRes Name="8605" Text="Файл XML (*.xml)|*.xml"/>
<StrRes Name="8606" Text=".xml"/>
<StrRes Name="8700" Text="Экспорт в PDF"/>
<StrRes Name="8701" Text="Компрессия"/>
<StrRes Name="8702" Text="Встроить шрифты"/>
<StrRes Name="8703" Text="Высокое разрешение"/>
<StrRes Name="8704" Text="Оглавление"/>
<StrRes Name="8705" Text="Фон"/>
<StrRes Name="8706" Text="Открыть после экспорта"/>
<StrRes Name="8707" Text="Файл Adobe PDF (*.pdf)|*.pdf"/>
<StrRes Name="8708" Text=".pdf"/>
<StrRes Name="RTFexport" Text="Документ Word (табличный)"/>
<StrRes Name="BMPexport" Text="Рисунок BMP"/>
<StrRes Name="JPEGexport" Text="Рисунок JPEG"/>
<StrRes Name="TIFFexport" Text="Рисунок TIFF"/>
<StrRes Name="PNGexport" Text="Рисунок PNG"/>
<StrRes Name="EMFexport" Text="Рисунок EMF"/>
<StrRes Name="TextExport" Text="Текст (матричный принтер)"/>
<StrRes Name="XlsOLEexport" Text="Документ Excel (OLE)"/>
<StrRes Name="HTMLexport" Text="Документ HTML (табличный)"/>
<StrRes Name="XlsXMLexport" Text="Документ Excel (XML)"/>
<StrRes Name="PDFexport" Text="Документ PDF"/>
<StrRes Name="ProgressWait" Text="Подождите, пожалуйста"/>
<StrRes Name="ProgressRows" Text="Настройка строк"/>
<StrRes Name="ProgressColumns" Text="Настройка колонок"/>
<StrRes Name="ProgressStyles" Text="Настройка стилей"/>
<StrRes Name="ProgressObjects" Text="Экспорт объектов"/>
<StrRes Name="TIFFexportFilter" Text="Файл TIFF (*.tif)|*.tif"/>
<StrRes Name="BMPexportFilter" Text="Файл BMP (*.bmp)|*.bmp"/>
<StrRes Name="JPEGexportFilter" Text="Файл JPEG (*.jpg)|*.jpg"/>
<StrRes Name="PNGexportFilter" Text="Файл PNG (*.png)|*.png"/>
<StrRes Name="EMFexportFilter" Text="Файл EMF (*.emf)|*.emf"/>
<StrRes Name="HTMLNavFirst" Text="Начало"/>
<StrRes Name="HTMLNavPrev" Text="Назад"/>
<StrRes Name="HTMLNavNext" Text="Вперед"/>
<StrRes Name="HTMLNavLast" Text="Конец"/>
<StrRes Name="HTMLNavRefresh" Text="Обновить"/>
<StrRes Name="HTMLNavPrint" Text="Печать"/>
<StrRes Name="HTMLNavTotal" Text="Всего страниц"/>
<StrRes Name="8800" Text="Экспорт в текст"/>
<StrRes Name="8801" Text="Файл текста (*.txt)|*.txt"/>
<StrRes Name="8802" Text=".txt"/>
<StrRes Name="SimpleTextExport" Text="Простой текст"/>
<StrRes Name="8850" Text="Экспорт в CSV"/>
<StrRes Name="8851" Text="Разделитель"/>
<StrRes Name="8852" Text="Файл CSV (*.csv)|*.csv"/>
<StrRes Name="8853" Text=".csv"/>
<StrRes Name="CSVExport" Text="Файл CSV"/>
<StrRes Name="8900" Text="Отослать по E-mail"/>
<StrRes Name="8901" Text="E-mail"/>
<StrRes Name="8902" Text="Учетная запись"/>
<StrRes Name="8903" Text="Сообщение"/>
<StrRes Name="8904" Text="Адрес"/>
<StrRes Name="8905" Text="Тема"/>
<StrRes Name="8906" Text="Текст сообщения"/>
<StrRes Name="8907" Text="Формат"/>
<StrRes Name="8908" Text="Отправитель"/>
<StrRes Name="8909" Text="Имя"/>
<StrRes Name="8910" Text="Организация"/>
<StrRes Name="8911" Text="Адрес отправителя"/>
<StrRes Name="8912" Text="Подпись"/>
<StrRes Name="8913" Text="Построить"/>
<StrRes Name="8914" Text="Сервер"/>
<StrRes Name="8915" Text="Хост"/>
<StrRes Name="8916" Text="Порт"/>
<StrRes Name="8917" Text="Логин"/>
<StrRes Name="8918" Text="Пароль"/>
<StrRes Name="8919" Text="Требуется авторизация"/>
<StrRes Name="8920" Text="Запомнить настройки"/>
<StrRes Name="8921" Text="Использовать MAPI"/>
<StrRes Name="8922" Text="Формат вложения"/>
<StrRes Name="8923" Text="Введите адрес получателя"/>
<StrRes Name="8924" Text="Письмо отправлено"/>
<StrRes Name="EmailExport" Text="E-mail"/>
<StrRes Name="KetrelFile" Text="Готовый отчет"/>
<StrRes Name="GifexportFilter" Text="Файл GIF (*.gif)|*.gif"/>
<StrRes Name="GIFexport" Text="Рисунок GIF"/>
<StrRes Name="8950" Text="Неразрывный"/>
<StrRes Name="8951" Text="Колонтитулы"/>
<StrRes Name="8952" Text="Текст"/>
<StrRes Name="8953" Text="Колонтитулы"/>
<StrRes Name="8954" Text="Нет"/>
<StrRes Name="ODSExportFilter" Text="Open Document Таблица (*.ods)|*.ods"/>
<StrRes Name="ODSExport" Text="Open Document Таблица"/>
<StrRes Name="ODTExportFilter" Text="Open Document Текст (*.odt)|*.odt"/>
<StrRes Name="ODTExport" Text="Open Document Текст"/>
<StrRes Name="8960" Text=".ods"/>
<StrRes Name="8961" Text=".odt"/>
<StrRes Name="8962" Text="Защита"/>
<StrRes Name="8963" Text="Шифрование"/>
<StrRes Name="8964" Text="Пароль владельца"/>
<StrRes Name="8965" Text="Пароль пользователя"/>
<StrRes Name="8966" Text="Печать документа"/>
<StrRes Name="8967" Text="Изменение документа"/>
<StrRes Name="8968" Text="Копирование текста и графики"/>
<StrRes Name="8969" Text="Аннотации"/>
<StrRes Name="8970" Text="Экспорт"/>
<StrRes Name="8971" Text="Информация о документе"/>
<StrRes Name="8972" Text="Информация"/>
<StrRes Name="8973" Text="Заголовок"/>
<StrRes Name="8974" Text="Автор"/>
<StrRes Name="8975" Text="Тема"/>
<StrRes Name="8976" Text="Слова"/>
<StrRes Name="8977" Text="Создатель"/>
<StrRes Name="8978" Text="Программа"/>
<StrRes Name="8979" Text="Аутентификация"/>
<StrRes Name="8980" Text="Права доступа"/>
<StrRes Name="8981" Text="Просмотр"/>
<StrRes Name="8982" Text="Настройки просмотра"/>
<StrRes Name="8983" Text="Спрятать toolbar"/>
<StrRes Name="8984" Text="Спрятать menubar"/>
<StrRes Name="8985" Text="Спрятать интерфейс окна"/>
<StrRes Name="8986" Text="Растянуть окно"/>
<StrRes Name="8987" Text="Центровать окно"/>
<StrRes Name="8988" Text="Растягивать при печати"/>
<StrRes Name="8989" Text="Экспорт в Open Document"/>
<StrRes Name="pdfPasswordChars" Text="Пароль может содержать только латинские буквы, цифры и знаки препинания."/>
<StrRes Name="9000" Text="Экспорт в XML Excel 2007"/>
<StrRes Name="9001" Text="Открыть после экспорта"/>
<StrRes Name="9002" Text="Файл Excel 2007 (*.xlsx)|*.xlsx"/>
<StrRes Name="9003" Text=".xlsx"/>
<StrRes Name="9004" Text="Документ Excel 2007"/>
<StrRes Name="9101" Text="Экспорт в DBF"/>
<StrRes Name="9102" Text="Кодировка OEM"/>
<StrRes Name="9103" Text="Имена полей"/>
<StrRes Name="9104" Text="Автоматически"/>
<StrRes Name="9105" Text="Вручную"/>
<StrRes Name="9106" Text="Загрузить из файла..."/>
<StrRes Name="9107" Text="Файл DBF (*.dbf)|*.dbf"/>
<StrRes Name="9108" Text=".dbf"/>
<StrRes Name="9109" Text="Документ DBF"/>
<StrRes Name="9110" Text="Открыть после экспорта"/>
<StrRes Name="9111" Text="Поля"/>
<StrRes Name="9151" Text="Экспорт в Excel 97"/>
<StrRes Name="9152" Text="Параметры листа"/>
<StrRes Name="9153" Text="Отдельные листы"/>
<StrRes Name="9154" Text="Один лист"/>
<StrRes Name="9155" Text="Линии сетки"/>
<StrRes Name="9156" Text="Автоподбор ширины"/>
<StrRes Name="9157" Text="Автоподбор высоты"/>
<StrRes Name="9158" Text="Закрепить заголовок"/>
<StrRes Name="9159" Text="Книжная"/>
<StrRes Name="9160" Text="Альбомная"/>
<StrRes Name="9161" Text="Масштаб"/>
<StrRes Name="9162" Text="Поля страницы"/>
<StrRes Name="9163" Text="Левое"/>
<StrRes Name="9164" Text="Правое"/>
<StrRes Name="9165" Text="Верхнее"/>
<StrRes Name="9166" Text="Нижнее"/>
<StrRes Name="9167" Text="Колонтитулы"/>
<StrRes Name="9168" Text="Заголовок листа"/>
<StrRes Name="9169" Text="Имя листа"/>
<StrRes Name="9170" Text="Автор"/>
<StrRes Name="9171" Text="Тема"/>
<StrRes Name="9172" Text="Ключевые слова"/>
<StrRes Name="9173" Text="Примечания"/>
<StrRes Name="9174" Text="Защитить лист"/>
<StrRes Name="9175" Text="Пароль"/>
<StrRes Name="9176" Text="Формулы"/>
<StrRes Name="9177" Text="Числа как текст"/>
<StrRes Name="9178" Text="Даты как текст"/>
<StrRes Name="9179" Text="Пустые ячейки"/>
<StrRes Name="9180" Text="Скрытые строки"/>
<StrRes Name="9181" Text="Файл Excel 97 (*.xls)|*.xls"/>
<StrRes Name="9182" Text=".xls"/>
<StrRes Name="9183" Text="Документ Excel 97"/>
<StrRes Name="9184" Text="Открыть после экспорта"/>
<StrRes Name="expMailAddr" Text="Адрес E-mail"/>
</Resources>
)xml";
