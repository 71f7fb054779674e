-- The floor of a bonus run on PostgreSQL: every row the run needs stepped out
-- to the client once (each by COPY ... TO STDOUT, every row of which the
-- benchmark takes through the client library) and every row it writes
-- written once, in one transaction of one connection. For the run of type
-- QUIN, class 01, the script reads
--   the employees themselves in report order (EMP; NULL first, as the run
--     orders them),
--   their accumulated amounts from the start of the accumulation
--     (ACU, through its covering index, as the run reads them: the server's
--     planner would scan the table, so sequential scans are off for that
--     statement alone; 2026-07-01 for period 24),
--   their salary history (HSL) and earlier spells (EMR),
-- and writes one novelty per employee into NVN (run number 'F', so that the
-- benchmark can remove them), then commits.
BEGIN;
COPY (SELECT * FROM EMP
      WHERE TIPO_NOM = 'QUIN' AND CLASE_NOM = '01' AND ESTADO = ' '
      ORDER BY APELLIDO COLLATE "es-x-icu" NULLS FIRST, EMPLEADO NULLS FIRST) TO STDOUT;
SET LOCAL enable_seqscan = off;
COPY (SELECT a.EMPLEADO, a.CONCEPTO, a.FECHA, a.VALOR, a.HORAS
      FROM ACU a
      WHERE a.EMPLEADO IN (SELECT EMPLEADO FROM EMP
                           WHERE TIPO_NOM = 'QUIN' AND CLASE_NOM = '01' AND ESTADO = ' ')
        AND a.FECHA >= '2026-07-01') TO STDOUT;
SET LOCAL enable_seqscan = on;
COPY (SELECT h.EMPLEADO, h.F_AUMENTO, h.SALARIO
      FROM HSL h
      WHERE h.EMPLEADO IN (SELECT EMPLEADO FROM EMP
                           WHERE TIPO_NOM = 'QUIN' AND CLASE_NOM = '01' AND ESTADO = ' '))
  TO STDOUT;
COPY (SELECT r.*
      FROM EMR r
      WHERE r.EMPLEADO IN (SELECT EMPLEADO FROM EMP
                           WHERE TIPO_NOM = 'QUIN' AND CLASE_NOM = '01' AND ESTADO = ' '))
  TO STDOUT;
INSERT INTO NVN (TIPO_NOM, CLASE_NOM, SECUENCIA, ENVIO, ANO, MES, PRD, EMPLEADO, CONCEPTO,
                 HORAS, VALOR, FECHA, COD_1, COD_2, COD_PRD, F_GRABACION, COD_3)
SELECT e.TIPO_NOM, e.CLASE_NOM,
       ROW_NUMBER() OVER (ORDER BY e.APELLIDO COLLATE "es-x-icu" NULLS FIRST,
                                   e.EMPLEADO NULLS FIRST),
       'F', '2026', '12', '2', e.EMPLEADO, 'PRIM', 120, 1000000, '2026-12-31', e.CCOSTO,
       e.COD_2, '24', current_date, e.COD_3
FROM EMP e
WHERE e.TIPO_NOM = 'QUIN' AND e.CLASE_NOM = '01' AND e.ESTADO = ' ';
COMMIT;
