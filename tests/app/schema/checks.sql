/* Every check is "select 1 / (condition) ...": a false condition fails the
   run with a division by zero, and the echoed statement shows which. */
SET HEADING OFF;

/* The identity the program checks on connecting. */
select 1 / (select iif(PROGR = 'orvek' and VER = date '2024-01-24', 1, 0) from S_OFFIC) from rdb$database;

/* The book list: three dividing rows between four quarters, in book order. */
select 1 / iif((select count(*) from ORVEK_SEL(1002, null, null, null, null, null) where DELIT = '*') = 3, 1, 0) from rdb$database;
select 1 / iif((select list(NMR, ',') from ORVEK_SEL(1002, null, null, null, null, null))
               = '2001,2002,2003,-1,2004,2005,-2,2006,2007,-3,2008,2009', 1, 0) from rdb$database;
/* A filter by client keeps the dividers between the remaining quarters only. */
select 1 / iif((select list(NMR, ',') from ORVEK_SEL(1002, null, null, 'ЁЛКА', null, null)) = '2003,-1,2008', 1, 0) from rdb$database;

/* Report rows: running numbers over the year, the asset row of the
   quarter, half-years for the agricultural book. */
select 1 / iif((select list(OPER || PP, ',') from PR_ORVEK('R', 1002, '3')) = 'd6,k7,o8', 1, 0) from rdb$database;
select 1 / iif((select list(OPER || PP, ',') from PR_ORVEK('D', 1002, '2')) = 'd3', 1, 0) from rdb$database;
select 1 / iif((select list(OPER || PP, ',') from PR_ORVEK('E', 1002, '1')) = 'd1,k2,d3,o4,d5', 1, 0) from rdb$database;
select 1 / iif((select list(PP, ',') from PR_OSNMA(1002, '3')) = '3', 1, 0) from rdb$database;
select 1 / iif((select list(NMR || ':' || NPP, ',') from PR_OSSDS(1002, '3')) = '4002:2', 1, 0) from rdb$database;
select 1 / iif((select list(NMR || DLT, ',') from TORGS_SEL(1002)) = '5001,-1*,5002', 1, 0) from rdb$database;

/* Reference books: the side asked for plus entries of neither side, in
   alphabet order with Ё after Е. */
select 1 / iif((select list(KLIEN, ',') from S_KLIEN_SEL('+')) = 'АЛЬФА,ЁЛКА', 1, 0) from rdb$database;
select 1 / iif((select list(KLIEN, ',') from S_KLIEN_SEL(null)) = 'АЛЬФА,БЕТА,ЁЛКА', 1, 0) from rdb$database;

SET TERM ^ ;

/* Totals: filtered sums and the balance before the period, never NULL. */
execute block as
  declare d numeric(15,2); declare k numeric(15,2); declare s double precision; declare x integer;
begin
  execute procedure ORVEK_SUM(1002, '2024-04-01', null, null, null, null) returning_values :d, :k, :s;
  x = 1 / iif(d = 90000 and k = 28000 and s = 10999.75, 1, 0);
  execute procedure ORVEK_SUM(1001, null, null, 'НЕТ ТАКОГО', null, null) returning_values :d, :k, :s;
  x = 1 / iif(d = 0 and k = 0 and s = 1500, 1, 0);
end^

/* Moving an entry exchanges the contents the two keys show. */
execute block as
  declare x integer;
begin
  execute procedure ORVEK_CHNMR(2001, 2002);
  x = 1 / iif((select DOKU from ORVEK_REF(2001)) = '2' and (select DOKU from ORVEK_REF(2002)) = '1', 1, 0);
  execute procedure OSNMA_CHNMR(3001, 3002);
  x = 1 / iif((select NAMEP from OSNMA_REF(3001)) = 'Программа учёта', 1, 0);
end^

/* An empty client code is stored as none; a used client cannot be deleted;
   a duplicate code is refused by the named constraint. */
execute block as
  declare x integer;
begin
  insert into ORVEK (NMR, GOD_NMR, KV, OPER, KLIEN, OPERA, SUMMA) values (2999, 1002, '1', 'd', '', '', 1);
  x = 1 / iif((select KLIEN from ORVEK where NMR = 2999) is null, 1, 0);
  begin
    delete from S_KLIEN where KLIEN = 'АЛЬФА';
    x = 1 / 0;
  when gdscode foreign_key do x = 0;
  end
  begin
    insert into S_KLIEN (NMR, KLIEN) values (9999, 'БЕТА');
    x = 1 / 0;
  when gdscode unique_key_violation do x = 0;
  end
end^

/* Clearing: "DOC" keeps the reference books, "ALL" empties them too. */
execute block as
  declare x integer;
begin
  execute procedure ZZ_CLEAR('DOC');
  x = 1 / iif((select count(*) from ORVEK) = 0 and (select count(*) from BUF_ORVEK) = 0
              and (select count(*) from S_KLIEN) = 3, 1, 0);
  execute procedure ZZ_CLEAR('ALL');
  x = 1 / iif((select count(*) from S_KLIEN) = 0 and (select count(*) from S_GOD) = 3, 1, 0);
end^

SET TERM ; ^
rollback;
